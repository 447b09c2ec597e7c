// Builds BMP files in memory, field by field, so tests can state the exact
// file they expect from the writer or forge one for the reader.
#pragma once

#include <cstdint>
#include <optional>

#include "tools/testkit/byte_writer.h"

namespace quarvel::testkit {

struct BmpFile {
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: rows stored top row first
  std::uint16_t bit_count = 24;
  std::uint32_t colours_used = 0;
  ByteVector colour_table;  // stored directly after the 54 header bytes
  ByteVector pixels;        // stored at the pixel offset
  // Where the pixels start; by default right after the colour table. A larger
  // offset leaves zero bytes between table and pixels.
  std::optional<std::uint32_t> pixel_offset;
};

// 14-byte file header (bfSize the real file size), 40-byte information header
// (uncompressed, one plane, every other field 0 but biClrUsed), colour table,
// pixels.
ByteVector bmp_file(const BmpFile& file);

// The same, field by field.
ByteVector bmp_file(std::int32_t width, std::int32_t height, std::uint16_t bit_count,
                    ByteVector pixels, ByteVector colour_table = {}, std::uint32_t colours_used = 0,
                    std::optional<std::uint32_t> pixel_offset = std::nullopt);

// Where a bit-field file keeps each channel of its pixels.
struct BmpMasks {
  std::uint32_t red = 0;
  std::uint32_t green = 0;
  std::uint32_t blue = 0;
  std::uint32_t alpha = 0;
};

// A 16- or 32-bit file with bit-field masks as editors write them: an
// information header of `info_size` bytes (40: the masks follow it, three
// with BI_BITFIELDS or four with BI_ALPHABITFIELDS when `alpha_bit_fields`;
// 52 and more: the masks are header fields), pixels bottom row first.
ByteVector bit_fields_bmp_file(std::int32_t width, std::int32_t height, std::uint16_t bit_count,
                               const BmpMasks& masks, ByteVector pixels,
                               std::uint32_t info_size = 124, bool alpha_bit_fields = false);

// A colour table entry as the file stores it.
ByteVector bmp_colour(std::uint8_t blue, std::uint8_t green, std::uint8_t red,
                      std::uint8_t reserved = 0);

}  // namespace quarvel::testkit
