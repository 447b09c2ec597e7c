// Writes one image as an uncompressed BMP file.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/bytes.h"
#include "codecs/picture/bmp_layout.h"
#include "output/output_files.h"
#include "output/output_name.h"

namespace quarvel {

// Writes `name` through `output`: the headers, the colour table (1-byte pixels
// only) and `pixels`, which hold the pixel array as the file stores it (bottom
// row first, rows filled up to a multiple of 4 bytes) and are stored whole, in
// one piece and without a copy.
//
// `palette_count` entries of `palette` (0 or more than 256 meaning 256) form
// the colour table; a null `palette` stands for a grey ramp. A table of fewer
// than 256 entries is declared in the header. `palette`, when given, holds 256
// entries whose little-endian bytes are blue, green, red, reserved.
//
// An image that has no BMP form (sizes beyond the format's 32-bit fields) is
// given up (`skip_output`) before anything is written.
void write_bmp(OutputFiles& output, const OutputName& name, Bytes pixels, std::uint32_t width,
               std::uint32_t height, std::uint32_t bytes_per_pixel, std::uint32_t palette_count,
               const std::uint32_t* palette);

// The headers write_bmp writes for an image with `pixel_bytes` bytes of pixel
// array, or nothing when it has no BMP form: for callers that build the array
// first and want to know before they spend the memory.
std::optional<BmpHeaders> bmp_file_headers(std::uint32_t width, std::uint32_t height,
                                           std::uint32_t bytes_per_pixel,
                                           std::uint32_t palette_count, std::uint64_t pixel_bytes);

}  // namespace quarvel
