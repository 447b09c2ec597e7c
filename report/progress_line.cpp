#include "report/progress_line.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace quarvel {
namespace {

// One character of the name as it will be shown, with the columns it may take.
struct ShownCharacter {
  std::string_view bytes;
  std::size_t columns;
};

// Length of the UTF-8 sequence starting at `at`, or 0 when it is not a
// complete, shortest-form sequence of a character a terminal prints.
std::size_t printable_sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(at + i) & 0x3Fu);
  }
  static constexpr std::uint32_t kSmallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallestOfLength[length] || code > 0x10FFFF) return 0;
  if (code >= 0xD800 && code <= 0xDFFF) return 0;
  // U+0080 to U+009F are the C1 controls: some terminals act on them.
  if (code < 0xA0) return 0;
  return length;
}

std::vector<ShownCharacter> shown_characters(std::string_view name, char separator) {
  static constexpr std::string_view kBackslash = "\\";
  std::vector<ShownCharacter> shown;
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = printable_sequence_length(name, at);
    if (name[at] == '/' && separator == '\\') {
      shown.push_back({kBackslash, 1});
      ++at;
    } else if (length == 0) {
      shown.push_back({"?", 1});
      ++at;
    } else {
      shown.push_back({name.substr(at, length), length == 1 ? 1u : 2u});
      at += length;
    }
  }
  return shown;
}

constexpr std::string_view kSeparator = ", ";
constexpr std::string_view kCut = "...";
// The least of a name worth showing: "..." and seven columns of its end.
constexpr std::size_t kShortestNameColumns = 10;

// `fixed` (ASCII), then the name whole or the longest end of it that fits
// behind "..." in `width`, which has room for kShortestNameColumns of it.
StatusText with_name(const std::string& fixed, const std::vector<ShownCharacter>& name,
                     std::size_t name_columns, std::size_t width) {
  std::size_t room = width - fixed.size() - kSeparator.size();
  std::size_t first = 0;
  if (name_columns > room) {
    room -= kCut.size();
    first = name.size();
    std::size_t kept = 0;
    while (first > 0 && kept + name[first - 1].columns <= room) kept += name[--first].columns;
    name_columns = kept + kCut.size();
  }
  StatusText line{fixed + std::string(kSeparator), fixed.size() + kSeparator.size() + name_columns};
  if (first > 0) line.text += kCut;
  for (std::size_t i = first; i < name.size(); ++i) line.text += name[i].bytes;
  return line;
}

}  // namespace

std::string format_byte_count(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  double value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  while (value >= 1024.0 && unit + 1 < std::size(kUnits)) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof(text), "%.1f %s", value, kUnits[unit]);
  return text;
}

StatusText format_progress_line(const ProgressSnapshot& progress, std::size_t width) {
  const double seconds = static_cast<double>(progress.elapsed_nanoseconds) / 1e9;
  const auto rate =
      seconds > 0 ? static_cast<std::uint64_t>(static_cast<double>(progress.bytes) / seconds) : 0;
  const std::string counts = std::to_string(progress.done) + "/" + std::to_string(progress.total) +
                             " " + std::string(progress.counted);
  const std::string bytes = counts + ", " + format_byte_count(progress.bytes);
  // What a narrow terminal gives up first comes last: the rate, then the
  // bytes, then the name; the counts go only when nothing else is left.
  const std::string fixed_parts[] = {bytes + ", " + format_byte_count(rate) + "/s", bytes, counts};

  // A large entry's share written follows its name, and is cut with it.
  const std::string named =
      progress.entry_percent >= 0 && !progress.name.empty()
          ? std::string(progress.name) + " " + std::to_string(progress.entry_percent) + "%"
          : std::string(progress.name);
  const std::vector<ShownCharacter> name = shown_characters(named, progress.separator);
  std::size_t name_columns = 0;
  for (const ShownCharacter& c : name) name_columns += c.columns;
  const std::size_t shortest = std::min(name_columns, kShortestNameColumns);
  if (!name.empty()) {
    for (const std::string& fixed : fixed_parts) {
      if (fixed.size() + kSeparator.size() + shortest <= width) {
        return with_name(fixed, name, name_columns, width);
      }
    }
    // The name went last: the counts alone are left.
    if (counts.size() <= width) return {counts, counts.size()};  // ASCII only
    return {};
  }
  for (const std::string& fixed : fixed_parts) {
    if (fixed.size() <= width) return {fixed, fixed.size()};
  }
  return {};
}

}  // namespace quarvel
