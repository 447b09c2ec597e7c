#include "codecs/engine/graphics_format.h"

namespace quarvel {

std::optional<GraphicsHeader> parse_graphics_header(Bytes record) {
  if (record.size() < kGraphicsHeaderSize || !starts_with_text(record, kGraphicsMagic)) {
    return std::nullopt;
  }
  GraphicsHeader header;
  header.offset_x = load_u16(record, kGraphicsOffsetXField).value();
  header.offset_y = load_u16(record, kGraphicsOffsetYField).value();
  header.width = load_u16(record, kGraphicsWidthField).value();
  header.height = load_u16(record, kGraphicsHeightField).value();
  header.pixel_type = load_u8(record, kGraphicsPixelTypeField).value();
  header.compression = load_u8(record, kGraphicsCompressionField).value();
  header.image_data_size = load_u32(record, kGraphicsImageDataSizeField).value();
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
    default:
      return std::nullopt;
  }
}

}  // namespace quarvel
