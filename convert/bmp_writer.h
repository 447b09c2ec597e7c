// Writes one image as an uncompressed BMP file.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "output/output_files.h"
#include "output/output_name.h"

namespace quarvel {

// Writer flags: layouts a caller may hand over instead of the BMP one. Any of
// them makes the writer convert on a private copy; the caller's memory is never
// modified. Other bits have no effect.
inline constexpr std::uint32_t WRITE_FLIP_ROWS = 1;    // rows given top row first
inline constexpr std::uint32_t WRITE_SWAP_RB = 2;      // 3- and 4-byte pixels given red first
inline constexpr std::uint32_t WRITE_PACKED_ROWS = 4;  // rows given without fill bytes
// Byte order of 4-byte values reversed: every colour table entry and, with
// 4-byte pixels, every pixel (other pixel sizes are stored as given).
inline constexpr std::uint32_t WRITE_SWAP_BYTES = 8;

// Writes `name` through `output`: the headers, the colour table (1-byte pixels
// only) and the pixel rows, bottom row first.
//
// `palette_count` entries of `palette` (0 or more than 256 meaning 256) form
// the colour table; a null `palette` stands for a grey ramp. A table of fewer
// than 256 entries is declared in the header. `palette`, when given, holds 256
// entries whose little-endian bytes are blue, green, red, reserved.
//
// With no conversion flag the whole of `pixels` is stored, in one piece and
// without a copy. With one, `pixels` holds `height` rows of the given row
// length (the padded stride, or width x bytes_per_pixel when packed) and the
// stored array is `height` padded rows.
//
// When the image has no BMP form (sizes beyond the format's 32-bit fields),
// when `pixels` is shorter than the rows to convert, or when there is no
// memory to convert them, the output is given up (`skip_output`) before
// anything is written.
void write_bmp(OutputFiles& output, const OutputName& name, Bytes pixels, std::uint32_t width,
               std::uint32_t height, std::uint32_t bytes_per_pixel, std::uint32_t palette_count,
               const std::uint32_t* palette, std::uint32_t flags);

}  // namespace quarvel
