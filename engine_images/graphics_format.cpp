/*
 * Reads an image record's header fields and maps its pixel type to bytes per pixel.
 */
#include "engine_images/graphics_format.h"

namespace quarvel {

std::optional<GraphicsHeader> parse_graphics_header(Bytes record) {
  if (record.size() < kGraphicsHeaderSize || !starts_with_text(record, kGraphicsMagic)) {
    return std::nullopt;
  }
  // The last read is a u32 at 54, so the size check must cover 58 bytes for every `value()` to
  // hold.
  GraphicsHeader header;
  header.offset_x = load_u16(record, 32).value();
  header.offset_y = load_u16(record, 34).value();
  header.width = load_u16(record, 40).value();
  header.height = load_u16(record, 42).value();
  header.pixel_type = load_u8(record, 48).value();
  header.compression = load_u8(record, 49).value();
  header.image_data_size = load_u32(record, 54).value();
  return header;
}

std::optional<std::uint32_t> bytes_per_pixel_of(std::uint8_t pixel_type) {
  switch (pixel_type) {
    case 0:
      return 4;
    case 1:
      return 3;
    case 2:
      return 1;
    // The parser stores pixel types unchecked; unknown ones come out as nothing here.
    default:
      return std::nullopt;
  }
}

}  // namespace quarvel
