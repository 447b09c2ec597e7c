// The program's stated limits.
#pragma once

#include <cstdint>

namespace quarvel {

// Longest output path, in bytes, that directory creation and output opens
// accept (a 4096-byte buffer with its terminating zero).
inline constexpr std::uint64_t kMaxOutputPathBytes = 4095;

// A BMP file keeps its sizes in 32-bit fields: no image whose file would be
// this large or larger is written or read.
inline constexpr std::uint64_t kBmpFileSizeLimit = std::uint64_t{1} << 32;

}  // namespace quarvel
