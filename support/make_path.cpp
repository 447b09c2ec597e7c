#include "support/make_path.h"

#include <string>

#include "support/shift_jis.h"

namespace quarvel {

std::vector<std::size_t> directory_prefix_lengths(std::string_view path) {
  std::vector<std::size_t> lengths;
  std::size_t i = 0;
  while (i < path.size()) {
    auto byte = static_cast<std::uint8_t>(path[i]);
    if (is_shift_jis_lead_byte(byte)) {
      i += 2;
      continue;
    }
    if (is_path_separator(byte)) lengths.push_back(i);
    ++i;
  }
  return lengths;
}

void make_path(FileSystem& files, std::string_view path) {
  for (std::size_t length : directory_prefix_lengths(path)) {
    if (length == 0) continue;  // the empty prefix names no directory
    files.make_directory(std::string(path.substr(0, length)));
  }
}

}  // namespace quarvel
