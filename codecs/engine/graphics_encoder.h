// Builds BSS-Graphics records from pixel arrays: the inverse of the graphics
// converter, for putting edited images back into an archive.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.h"
#include "codecs/engine/graphics_format.h"

namespace quarvel {

// The header fields a record encoder sets; every other header byte comes
// from the record being replaced, or is zero in a new record.
struct GraphicsFields {
  std::uint16_t offset_x = 0;
  std::uint16_t offset_y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t pixel_type = kPixelType32Bit;
  PlaneCompression compression = PlaneCompression::stored;
};

// A record holding `pixels` (the whole pixel array, stride x height bytes,
// bottom row first, as the converter delivers it) and, for an 8-bit pixel
// type, the 1024 bytes of `palette`. `kept_header` is the 64-byte header of the record
// being replaced, or empty for a new one: its magic, fields and uninterpreted
// bytes are kept except for the fields above and image_data_size. Nothing
// when the pixel type or compression is unknown, `pixels` or `palette` do
// not have the sizes the fields say, or the record would not fit its 32-bit
// size field.
std::optional<std::vector<std::uint8_t>> encode_graphics_record(Bytes kept_header,
                                                                const GraphicsFields& fields,
                                                                Bytes pixels, Bytes palette);

// The smallest of the records the three compression methods give (the
// earlier method on a tie); `fields.compression` is ignored.
std::optional<std::vector<std::uint8_t>> encode_smallest_graphics_record(
    Bytes kept_header, const GraphicsFields& fields, Bytes pixels, Bytes palette);

}  // namespace quarvel
