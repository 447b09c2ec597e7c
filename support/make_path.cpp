/*
 * Turns a file path into directory requests, outermost first: "a/b/c.bmp" gives the lengths 1 and
 * 3, so "a" and then "a/b" are requested, but not the last component.
 */
#include "support/make_path.h"

#include <string>

namespace quarvel {

std::vector<std::size_t> directory_prefix_lengths(std::string_view path) {
  std::vector<std::size_t> lengths;
  for_each_directory_separator(path, [&](std::size_t separator) { lengths.push_back(separator); });
  return lengths;
}

void make_path(FileSystem& files, std::string_view path) {
  for (std::size_t length : directory_prefix_lengths(path)) {
    if (length == 0) continue;  // the empty prefix names no directory
    files.make_directory(std::string(path.substr(0, length)));
  }
}

}  // namespace quarvel
