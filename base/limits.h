// The program's stated limits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarvel {

// Longest output path, in bytes of its host form, that is written (a
// 4096-byte buffer with its terminating zero, the POSIX path limit).
inline constexpr std::uint64_t kMaxOutputPathBytes = 4095;

// Longest single component of an output path, in bytes of its host form:
// what the file systems the program writes to take for one name.
inline constexpr std::uint64_t kMaxOutputNameBytes = 255;

// A BMP file keeps its sizes in 32-bit fields: no image whose file would be
// this large or larger is written or read.
inline constexpr std::uint64_t kBmpFileSizeLimit = std::uint64_t{1} << 32;

// Memory the cache of directories made during a run may hold before it starts
// over (forgetting costs only requests for directories that exist already).
inline constexpr std::size_t kDirectoryCacheBudgetBytes = std::size_t{16} << 20;

}  // namespace quarvel
