// Encodes pixel arrays as run-length coded planes (BSS-Graphics compression
// 1), the exact inverse of decode_rle_planes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.h"

namespace quarvel {

// The planes of `pixels`, the whole pixel array with its row fill bytes, as a
// record holds them from offset 64 on: per plane a 32-bit token byte count,
// then tokens. Runs of three or more equal samples (two where no literal
// token is open) become run tokens of up to 129 samples; everything else goes
// into literal tokens of up to 128 samples. Nothing when `bytes_per_pixel` is
// not 1, 3 or 4 or the array is too large for the planes' 32-bit counts.
std::optional<std::vector<std::uint8_t>> encode_rle_planes(Bytes pixels,
                                                           std::uint32_t bytes_per_pixel);

}  // namespace quarvel
