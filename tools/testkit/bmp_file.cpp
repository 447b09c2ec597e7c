#include "tools/testkit/bmp_file.h"

namespace quarvel::testkit {

ByteVector bmp_file(const BmpFile& file) {
  const auto table_end = static_cast<std::uint32_t>(54 + file.colour_table.size());
  const std::uint32_t pixel_offset = file.pixel_offset.value_or(table_end);
  const std::uint32_t gap = pixel_offset > table_end ? pixel_offset - table_end : 0;
  const auto file_size = static_cast<std::uint32_t>(table_end + gap + file.pixels.size());
  ByteWriter out;
  out.text("BM").u32(file_size).u16(0).u16(0).u32(pixel_offset);
  out.u32(40)
      .u32(static_cast<std::uint32_t>(file.width))
      .u32(static_cast<std::uint32_t>(file.height))
      .u16(1)
      .u16(file.bit_count)
      .u32(0)  // biCompression
      .u32(0)  // biSizeImage
      .u32(0)  // biXPelsPerMeter
      .u32(0)  // biYPelsPerMeter
      .u32(file.colours_used)
      .u32(0);  // biClrImportant
  out.bytes(file.colour_table).zeros(gap).bytes(file.pixels);
  return out.take();
}

ByteVector bmp_file(std::int32_t width, std::int32_t height, std::uint16_t bit_count,
                    ByteVector pixels, ByteVector colour_table, std::uint32_t colours_used,
                    std::optional<std::uint32_t> pixel_offset) {
  BmpFile file;
  file.width = width;
  file.height = height;
  file.bit_count = bit_count;
  file.colours_used = colours_used;
  file.colour_table = std::move(colour_table);
  file.pixels = std::move(pixels);
  file.pixel_offset = pixel_offset;
  return bmp_file(file);
}

ByteVector bmp_colour(std::uint8_t blue, std::uint8_t green, std::uint8_t red,
                      std::uint8_t reserved) {
  return {blue, green, red, reserved};
}

}  // namespace quarvel::testkit
