#include "names/path_names.h"

#include <cstdint>

#include "text/shift_jis.h"

namespace quarvel {

namespace {

std::uint8_t byte_at(std::string_view text, std::size_t i) {
  return static_cast<std::uint8_t>(text[i]);
}

}  // namespace

std::string get_file_prefix(std::string_view path) {
  return std::string(path.substr(0, file_prefix_length(path)));
}

std::size_t file_prefix_length(std::string_view path) {
  const std::size_t last_separator = path.find_last_of("/\\");
  const std::size_t last_dot = path.rfind('.');
  if (last_dot == std::string_view::npos) return path.size();
  if (last_separator != std::string_view::npos && last_dot < last_separator) return path.size();
  return last_dot;
}

std::string get_filename(std::string_view path) {
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < path.size()) {
    const std::uint8_t byte = byte_at(path, i);
    if (is_shift_jis_lead_byte(byte)) {
      // A lead byte at the very end moves i past the size, which ends the loop.
      i += 2;
      continue;
    }
    if (is_path_separator(byte)) start = i + 1;
    ++i;
  }
  return std::string(path.substr(start));
}

std::string get_file_extension(std::string_view path) {
  const std::string name = get_filename(path);
  const std::size_t last_dot = name.rfind('.');
  if (last_dot == std::string::npos) return {};
  return name.substr(last_dot);
}

std::string to_lowercase(std::string_view text) {
  std::string lowered(text);
  std::size_t i = 0;
  while (i < lowered.size()) {
    const std::uint8_t byte = byte_at(lowered, i);
    if (is_shift_jis_lead_byte(byte)) {
      // The second byte can equal an ASCII capital: lowering the 0x41 in 0x83 0x41 would give
      // another character.
      i += 2;
      continue;
    }
    // The program never leaves the "C" locale, where only A-Z change; doing
    // it by hand keeps that true whatever locale a host process has set.
    if (byte >= 'A' && byte <= 'Z') lowered[i] = static_cast<char>(byte - 'A' + 'a');
    ++i;
  }
  return lowered;
}

}  // namespace quarvel
