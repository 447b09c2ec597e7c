/*
 * Composes BMP files as a file header, an information header, an optional table or masks, and the
 * pixels, with sizes and offsets derived from the parts. The two bmp_file forms share one path:
 * the one with separate arguments fills a BmpFile and passes it on. bit_fields_bmp_file builds its
 * information header separately, because the length of that header decides where the masks go and
 * where the pixels start.
 */
#include "tools/testkit/bmp_file.h"

#include <algorithm>

namespace quarvel::testkit {

ByteVector bmp_file(const BmpFile& file) {
  // The two headers take 14 + 40 = 54 bytes, so a 1024-byte table ends at 1078.
  const auto table_end = static_cast<std::uint32_t>(54 + file.colour_table.size());
  const std::uint32_t pixel_offset = file.pixel_offset.value_or(table_end);
  // A pixel offset of 1100 after a table ending at 1078 gives 22 zero bytes. An offset inside the
  // headers or table gives no gap: the header states it as asked, while the pixels still follow
  // the table.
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

ByteVector bit_fields_bmp_file(std::int32_t width, std::int32_t height, std::uint16_t bit_count,
                               const BmpMasks& masks, ByteVector pixels, std::uint32_t info_size,
                               bool alpha_bit_fields) {
  ByteWriter info;
  info.u32(info_size)
      .u32(static_cast<std::uint32_t>(width))
      .u32(static_cast<std::uint32_t>(height))
      .u16(1)
      .u16(bit_count)
      .u32(alpha_bit_fields ? 6 : 3)
      .u32(static_cast<std::uint32_t>(pixels.size()))
      .u32(2835)
      .u32(2835)
      .u32(0)
      .u32(0);
  ByteWriter after;  // masks after a 40-byte header
  // Masks written to `info` count towards the header's length; those written to `after` do not.
  // Only a 40-byte header keeps them outside.
  ByteWriter& fields = info_size == 40 ? after : info;
  fields.u32(masks.red).u32(masks.green).u32(masks.blue);
  // From 56 bytes on the header has room for the alpha mask; a 52-byte header ends after blue.
  if (info_size >= 56 || alpha_bit_fields) fields.u32(masks.alpha);
  ByteVector header = info.take();
  // The rest of a longer header: colour space "sRGB", end points, gamma,
  // rendering intent and profile fields, zero but for the space.
  if (header.size() < info_size) {
    // The start of the unwritten part, kept because resize moves the end. For a 124-byte header it
    // is 40 + 16 = 56.
    const std::size_t at = header.size();
    header.resize(info_size, 0);
    if (info_size >= 108) {
      // The colour space is a 32-bit value stored low byte first, so its letters stand reversed in
      // the file.
      const char space[] = {'B', 'G', 'R', 's'};
      std::copy(space, space + 4, header.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  const ByteVector masks_after = after.take();
  // With a 40-byte header and three masks the pixels start at 14 + 40 + 12 = 66.
  const auto pixel_offset = static_cast<std::uint32_t>(14 + header.size() + masks_after.size());
  ByteWriter out;
  out.text("BM").u32(static_cast<std::uint32_t>(pixel_offset + pixels.size())).u16(0).u16(0);
  out.u32(pixel_offset).bytes(header).bytes(masks_after).bytes(pixels);
  return out.take();
}

ByteVector bmp_colour(std::uint8_t blue, std::uint8_t green, std::uint8_t red,
                      std::uint8_t reserved) {
  return {blue, green, red, reserved};
}

}  // namespace quarvel::testkit
