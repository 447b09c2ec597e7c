// Encodes pixel arrays as escape-coded back-reference planes with a running
// sum (BSS-Graphics compression 2), the exact inverse of decode_lz_planes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.h"

namespace quarvel {

// The planes of `pixels`, the whole pixel array with its row fill bytes, as a
// record holds them from offset 64 on. Each plane codes its samples as
// differences from the sample before; its escape byte is the least frequent
// difference (the lowest such value on a tie), so that escaped literals are
// rare. Back-references reach at most 254 samples back and copy at most 255;
// a run of zero differences is coded with distance 0, which the decoder
// leaves at the array's zeros. Matches are found through a hash of the next
// four differences, every candidate in the window tried, so each match long
// enough to pay is the longest a search of the whole window finds, at a
// small part of that search's cost. Nothing when
// `bytes_per_pixel` is not 1, 3 or 4 or the array is too large for the
// planes' 32-bit lengths.
std::optional<std::vector<std::uint8_t>> encode_lz_planes(Bytes pixels,
                                                          std::uint32_t bytes_per_pixel);

}  // namespace quarvel
