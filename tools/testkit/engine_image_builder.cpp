#include "tools/testkit/engine_image_builder.h"

#include <stdexcept>

#include "tools/testkit/plane_encoders.h"

namespace quarvel::testkit {

std::uint32_t bytes_per_pixel_for(std::uint8_t pixel_type) {
  switch (pixel_type) {
    case 0:
      return 4;
    case 1:
      return 3;
    case 2:
      return 1;
    default:
      throw std::invalid_argument("no such pixel type");
  }
}

std::uint32_t stride_for(std::uint16_t width, std::uint8_t pixel_type) {
  return (width * bytes_per_pixel_for(pixel_type) + 3u) & ~3u;
}

ByteVector pattern_pixels(std::uint16_t width, std::uint16_t height, std::uint8_t pixel_type,
                          std::uint32_t seed) {
  ByteVector pixels(std::size_t{stride_for(width, pixel_type)} * height);
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // Runs, gradients and noise, so that every token kind appears.
    state = state * 1103515245u + 12345u;
    const std::size_t band = (i / 37) % 3;
    pixels[i] = band == 0   ? static_cast<std::uint8_t>(seed)
                : band == 1 ? static_cast<std::uint8_t>(i)
                            : static_cast<std::uint8_t>(state >> 24);
  }
  return pixels;
}

ByteVector grey_palette() {
  ByteWriter out;
  for (std::uint32_t i = 0; i < 256; ++i) out.u32(i * 0x010101u);
  return out.take();
}

ByteVector graphics_record_raw(std::uint16_t width, std::uint16_t height, std::uint8_t pixel_type,
                               std::uint8_t compression, const ByteVector& body,
                               std::uint16_t offset_x, std::uint16_t offset_y) {
  ByteWriter out;
  out.text("BSS-Graphics").zeros(20);
  out.u16(offset_x).u16(offset_y).zeros(4);
  out.u16(width).u16(height).zeros(4);
  out.u8(pixel_type).u8(compression).zeros(4);
  out.u32(static_cast<std::uint32_t>(body.size())).zeros(6);
  out.bytes(body);
  return out.take();
}

ByteVector graphics_record(const GraphicsImage& image) {
  const std::uint32_t bytes_per_pixel = bytes_per_pixel_for(image.pixel_type);
  ByteVector body;
  switch (image.compression) {
    case 0:
      body = image.pixels;
      break;
    case 1:
      body = encode_rle_planes(image.pixels, bytes_per_pixel);
      break;
    case 2:
      body = encode_lz_planes(image.pixels, bytes_per_pixel);
      break;
    default:
      throw std::invalid_argument("no such compression");
  }
  if (image.pixel_type == 2) body.insert(body.end(), image.palette.begin(), image.palette.end());
  return graphics_record_raw(image.width, image.height, image.pixel_type, image.compression, body,
                             image.offset_x, image.offset_y);
}

ByteVector composition_record(const std::vector<ByteVector>& members) {
  return composition_record(members, static_cast<std::uint32_t>(members.size()));
}

ByteVector composition_record(const std::vector<ByteVector>& members,
                              std::uint32_t member_count) {
  ByteWriter out;
  out.text("BSS-Composition").zeros(2).u32(member_count).zeros(11);
  for (const ByteVector& member : members) out.bytes(member);
  return out.take();
}

}  // namespace quarvel::testkit
