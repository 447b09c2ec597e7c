// Creating the directories that a file path names before its last component.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "support/host/host.h"

namespace quarvel {

// The lengths of the prefixes for which a directory is requested, shortest
// first: one for every "/" or backslash that is not the second byte of a
// Shift-JIS character. The empty prefix of a leading separator is included.
std::vector<std::size_t> directory_prefix_lengths(std::string_view path);

// Requests every directory along `path` from the file system, outermost first.
// Directories that exist, and failures, pass silently: a directory that could
// not be made shows when the file inside it cannot be opened.
void make_path(FileSystem& files, std::string_view path);

}  // namespace quarvel
