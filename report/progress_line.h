// The text of the progress line: entries done of the total, bytes, a rate and
// the current name, cut to fit a terminal's width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarvel {

struct ProgressSnapshot {
  std::size_t done = 0;
  std::size_t total = 0;
  std::uint64_t bytes = 0;
  std::uint64_t elapsed_nanoseconds = 0;
  std::string_view name;                 // as the host shows it: UTF-8, or bytes that do not decode
  char separator = '/';                  // shown for each "/" of the name
  int entry_percent = -1;                // how much of the entry under way is written; -1: not told
  std::string_view counted = "entries";  // what `done` and `total` count
};

struct StatusText {
  std::string text;
  // Columns the text takes at most: every character outside ASCII is counted
  // as two, so the real width is never more and the line never wraps.
  std::size_t columns = 0;
};

// At most `width` columns. A name too long for the rest is shortened from its
// start ("...end/of/it.bmp"), since the end says most; bytes a terminal could
// take for control (and bytes that do not decode) show as '?', so no archive
// name can move the cursor or change the terminal's state. A narrow line
// leaves out the rate, then the bytes, then the name; it is empty when not
// even the counts fit.
StatusText format_progress_line(const ProgressSnapshot& progress, std::size_t width);

// "512 B", "1.5 KiB", "12.0 MiB", "3.2 GiB".
std::string format_byte_count(std::uint64_t bytes);

}  // namespace quarvel
