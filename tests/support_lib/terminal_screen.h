// What a person would see: a minimal terminal that takes the bytes a program
// wrote and keeps the screen's lines. It knows printable text (UTF-8, one cell
// per character), carriage return and newline (as a pseudo-terminal delivers
// it, with or without the carriage return before), and nothing else: any
// other control byte, and any text reaching the last column (where a real
// terminal would wrap), is recorded as a fault.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::testing_support {

class TerminalScreen {
 public:
  explicit TerminalScreen(std::size_t columns) : columns_(columns) {}

  void feed(std::string_view bytes);

  // The screen's lines, trailing blanks removed; the cursor's line included.
  std::vector<std::string> lines() const;
  // Every line that a newline ended, as it stood then.
  const std::vector<std::string>& finished_lines() const { return finished_; }
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  std::vector<std::string>& line() { return screen_[row_]; }

  std::size_t columns_;
  std::vector<std::vector<std::string>> screen_{1};  // one string per cell
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  std::vector<std::string> finished_;
  std::vector<std::string> faults_;
};

}  // namespace quarvel::testing_support
