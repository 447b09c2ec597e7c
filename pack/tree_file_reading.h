// Reading the files of a tree the user gave: whole, their first bytes, or
// a piece at a time to compare them.
// Each reports and stops the run when the host will not deliver them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "host/host.h"

namespace quarvel {

std::uint64_t tree_file_length(FileSystem& files, const std::string& path);

// The whole file; `limit` is the most bytes it may hold, and a longer one is
// refused with "<path>: larger than <what>, refused".
std::vector<std::uint8_t> read_tree_file(FileSystem& files, const std::string& path,
                                         std::uint64_t limit, const char* what);

// Fills `out` with the bytes of what a tree file is compared with, from
// `position` on (an archive's entry, say), or stops the run.
using ComparedBytes = std::function<void(std::uint64_t position, MutableBytes out)>;

// Whether the file holds exactly the `size` bytes `expected` gives, both read
// a piece at a time (a file of another length is told by its length alone).
bool tree_file_holds(FileSystem& files, const std::string& path, std::uint64_t size,
                     const ComparedBytes& expected);
// The same for bytes in memory.
bool tree_file_holds(FileSystem& files, const std::string& path, Bytes expected);

// At most `count` bytes from the start of the file.
std::vector<std::uint8_t> read_tree_file_prefix(FileSystem& files, const std::string& path,
                                                std::size_t count);

}  // namespace quarvel
