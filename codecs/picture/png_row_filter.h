// PNG row filters chosen for speed: each row is sent as the difference from
// the pixel before it (sub) or from the row above (up), whichever the row's
// bytes make smaller.
#pragma once

#include <cstdint>
#include <span>

#include "base/bytes.h"

namespace quarvel {

enum class PngFilter : std::uint8_t { sub = 1, up = 2 };

// The filter that makes the row's differences, taken as signed bytes, the
// smallest in sum (the usual estimate of which compresses best), summed over
// a sample of the row.
// `above` is empty for the first row (sub), or as long as `row`.
PngFilter choose_png_filter(Bytes row, Bytes above, unsigned bytes_per_pixel);

// Writes the filter's byte and the filtered row into `out` (one byte longer
// than `row`). Rows hold pixels of 1, 3 or 4 bytes as the BMP layout stores
// them (blue, green, red, fourth byte); the output has red and blue in PNG
// order. Differences are taken byte by byte within a pixel, so they can be
// taken before the swap.
void filter_png_row(PngFilter filter, Bytes row, Bytes above, unsigned bytes_per_pixel,
                    std::span<std::uint8_t> out);

}  // namespace quarvel
