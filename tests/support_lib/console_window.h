// Windows consoles for the tests: a program started in a console window of
// its own, as Explorer starts one, and a program run on a console the test
// makes, whose screen the test reads back. Under Wine a console needs an X
// display: CTest runs these tests (WindowsConsole*) apart, on the Xvfb
// display tools/wine_session.sh starts when Xvfb is installed.
#pragma once

#if defined(_WIN32)
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quarvel::testing_support {

// Why consoles cannot be shown here, or nothing when they can.
std::optional<std::string> consoles_unavailable();

// A program alone on a new console, in `working_directory`, its standard
// streams that console.
class ConsoleWindow {
 public:
  ConsoleWindow(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& working_directory);
  ~ConsoleWindow();
  ConsoleWindow(const ConsoleWindow&) = delete;
  ConsoleWindow& operator=(const ConsoleWindow&) = delete;

  // The console's lines so far, in UTF-8, without trailing blanks.
  std::vector<std::string> screen();
  // The console's rows one after the other, as wide as the console: a line
  // that the console wrapped is whole in it.
  std::string text();
  // Waits until a line of the screen is `line`: false after `timeout`.
  bool wait_for_line(const std::string& line, std::chrono::milliseconds timeout);
  bool running();
  // Presses Enter on the console.
  void press_key();
  // The exit code, once the program ended within `timeout`.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);

 private:
  void* process_ = nullptr;
  unsigned long id_ = 0;
};

// Runs a program on a new console shared with the test, whose output code
// page is `code_page`, and returns the console's lines once it has ended.
std::vector<std::string> run_on_console(const std::string& program,
                                        const std::vector<std::string>& arguments,
                                        const std::string& working_directory, unsigned code_page);

}  // namespace quarvel::testing_support
#endif
