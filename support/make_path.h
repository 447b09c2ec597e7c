// Creating the directories that a file path names before its last component.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "support/host/host.h"
#include "support/shift_jis.h"

namespace quarvel {

// Calls on_separator(i) for the position i of every "/" or backslash that
// splits `path` into directory levels, first to last: every one that is not
// the second byte of a Shift-JIS character. Directory creation and the host's
// naming of archive paths both split here, so they never disagree.
template <typename OnSeparator>
void for_each_directory_separator(std::string_view path, OnSeparator&& on_separator) {
  std::size_t i = 0;
  while (i < path.size()) {
    const auto byte = static_cast<std::uint8_t>(path[i]);
    if (is_shift_jis_lead_byte(byte)) {
      i += 2;
      continue;
    }
    if (is_path_separator(byte)) on_separator(i);
    ++i;
  }
}

// The lengths of the prefixes for which a directory is requested, shortest
// first: one for every "/" or backslash that is not the second byte of a
// Shift-JIS character. The empty prefix of a leading separator is included.
std::vector<std::size_t> directory_prefix_lengths(std::string_view path);

// Requests every directory along `path` from the file system, outermost first.
// Directories that exist, and failures, pass silently: a directory that could
// not be made shows when the file inside it cannot be opened.
void make_path(FileSystem& files, std::string_view path);

}  // namespace quarvel
