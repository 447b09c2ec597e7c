// Writing the rows the BMP reader delivers for expanded 8-bit images: 3-byte
// pixels in rows without fill bytes, which the file needs.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "output/output_files.h"

namespace quarvel {

// Writes the image as write_bmp does, from `rows` of exactly width x
// bytes_per_pixel bytes each (bottom row first): each is filled up to the
// file's row length on a private copy; the caller's memory is never
// modified. An image that cannot be written is given up through `output`
// (`skip_output`) before any memory is spent on it: "image too large for a
// BMP file", "pixel array shorter than its rows" or "no memory for the pixel
// array".
void write_bmp_packed_rows(OutputFiles& output, std::string_view name, Bytes rows,
                           std::uint32_t width, std::uint32_t height, std::uint32_t bytes_per_pixel,
                           std::uint32_t palette_count, const std::uint32_t* palette);

}  // namespace quarvel
