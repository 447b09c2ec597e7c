/*
 * Reads the fixed fields out of a record's header and translates its pixel type and compression
 * bytes through the tables kPixelTypes and kPlaneMethods. Parsing keeps both bytes raw, so a
 * header with unknown values still parses; the lookups then return nothing for such a value, while
 * the text functions still give a printable string.
 */
#include "codecs/engine/graphics_format.h"

namespace quarvel {
namespace {

const PlaneMethod* plane_method_entry(std::uint8_t value) {
  for (const PlaneMethod& method : kPlaneMethods) {
    // Compared as bytes, so an unknown value is never cast to the enum. The returned pointer stays
    // valid because the table has static storage.
    if (static_cast<std::uint8_t>(method.value) == value) return &method;
  }
  return nullptr;
}

std::string unknown_text(std::uint8_t value) {
  // to_string takes the byte as a number, not a character: 7 gives "unknown (7)".
  return "unknown (" + std::to_string(value) + ")";
}

}  // namespace

std::optional<GraphicsHeader> parse_graphics_header(Bytes record) {
  if (record.size() < kGraphicsHeaderSize || !starts_with_text(record, kGraphicsMagic)) {
    return std::nullopt;
  }
  GraphicsHeader header;
  // The size test above lets every value() here succeed: the furthest field ends at byte 54 + 4 =
  // 58 of 64.
  header.offset_x = load_u16(record, kGraphicsOffsetXField).value();
  header.offset_y = load_u16(record, kGraphicsOffsetYField).value();
  header.width = load_u16(record, kGraphicsWidthField).value();
  header.height = load_u16(record, kGraphicsHeightField).value();
  header.pixel_type = load_u8(record, kGraphicsPixelTypeField).value();
  header.compression = load_u8(record, kGraphicsCompressionField).value();
  header.image_data_size = load_u32(record, kGraphicsImageDataSizeField).value();
  return header;
}

std::optional<PixelType> pixel_type_of(std::uint8_t value) {
  for (const PixelType& type : kPixelTypes) {
    if (type.value == value) return type;
  }
  return std::nullopt;
}

std::optional<PixelType> pixel_type_with(std::uint32_t bytes_per_pixel) {
  for (const PixelType& type : kPixelTypes) {
    // Each size occurs once in the table, so at most one entry matches; 2 matches none.
    if (type.bytes_per_pixel == bytes_per_pixel) return type;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> bytes_per_pixel_of(std::uint8_t pixel_type) {
  const std::optional<PixelType> type = pixel_type_of(pixel_type);
  if (!type) return std::nullopt;
  return type->bytes_per_pixel;
}

std::optional<PlaneCompression> plane_method_of(std::uint8_t value) {
  const PlaneMethod* method = plane_method_entry(value);
  if (method == nullptr) return std::nullopt;
  return method->value;
}

std::string pixel_type_text(std::uint8_t value) {
  const std::optional<PixelType> type = pixel_type_of(value);
  return type ? type->name : unknown_text(value);
}

std::string plane_method_text(std::uint8_t value) {
  const PlaneMethod* method = plane_method_entry(value);
  return method != nullptr ? method->name : unknown_text(value);
}

}  // namespace quarvel
