/*
 * Replays output onto rows of cells, so that text written after a carriage return replaces what
 * stood there, cell by cell. Rows, cursor and faults carry over from one feed() to the next.
 */
#include "tests/support_lib/terminal_screen.h"

namespace quarvel::testing_support {
namespace {

std::string joined_trimmed(const std::vector<std::string>& cells) {
  std::string text;
  for (const std::string& cell : cells) text += cell;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A stray continuation byte, 0x80 to 0xBF, counts as one byte, so the walk still advances.
std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

// A character must arrive whole within one call, as no partial sequence is held over.
void TerminalScreen::feed(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte == '\r') {
      column_ = 0;
      ++at;
    } else if (byte == '\n') {
      finished_.push_back(joined_trimmed(line()));
      column_ = 0;
      ++row_;
      if (row_ == screen_.size()) screen_.emplace_back();
      ++at;
    } else if (byte < 0x20 || byte == 0x7F) {
      faults_.push_back("control byte " + std::to_string(byte) + " in column " +
                        std::to_string(column_));
      ++at;
    } else {
      const std::size_t length = std::min(utf8_length(byte), bytes.size() - at);
      // With 80 columns, column 78 is the last one free of a fault. The text is stored even so.
      if (column_ + 1 >= columns_) {
        faults_.push_back("text reaches the last column: " + joined_trimmed(line()));
      }
      if (line().size() <= column_) line().resize(column_ + 1, " ");
      line()[column_++] = std::string(bytes.substr(at, length));
      at += length;
    }
  }
}

std::vector<std::string> TerminalScreen::lines() const {
  std::vector<std::string> shown;
  for (const auto& cells : screen_) shown.push_back(joined_trimmed(cells));
  return shown;
}

}  // namespace quarvel::testing_support
