// The Adler-32 checksum that ends a zlib stream.
#pragma once

#include <cstdint>

#include "base/bytes.h"

namespace quarvel {

inline constexpr std::uint32_t kAdler32Start = 1;

// The checksum of what `adler` covered followed by `bytes`.
std::uint32_t adler32(std::uint32_t adler, Bytes bytes);

}  // namespace quarvel
