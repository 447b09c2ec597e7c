// Where a path built from archive names splits into directory levels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/shift_jis.h"

namespace quarvel {

// Calls on_separator(i) for the position i of every "/" or backslash that
// splits `path` into directory levels, first to last: every one that is not
// the second byte of a Shift-JIS character. The host's naming of archive
// paths, and so directory creation, split here.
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

}  // namespace quarvel
