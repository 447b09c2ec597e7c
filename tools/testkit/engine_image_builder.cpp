/*
 * Makes test pictures and wraps them into the engine's image records. picture_image combines
 * generated pixels with a palette where the type needs one; graphics_record encodes the pixels as
 * the compression asks and passes the body to graphics_record_raw, which writes the header.
 * composition_record then joins finished records into a set. visible_rgb goes the other way, from
 * an image to the colours a test can compare.
 */
#include "tools/testkit/engine_image_builder.h"

#include <stdexcept>

#include "codecs/engine/graphics_format.h"
#include "codecs/engine/lz_plane_encoder.h"
#include "codecs/engine/rle_plane_encoder.h"
#include "tools/testkit/plane_encoders.h"

namespace quarvel::testkit {

// An unknown pixel type throws here, and so in each function below that asks for a pixel size or
// stride.
std::uint32_t bytes_per_pixel_for(std::uint8_t pixel_type) {
  const std::optional<std::uint32_t> bytes = bytes_per_pixel_of(pixel_type);
  if (!bytes) throw std::invalid_argument("no such pixel type");
  return *bytes;
}

std::uint32_t stride_for(std::uint16_t width, std::uint8_t pixel_type) {
  // Rounds up to a multiple of 4: 5 pixels of 3 bytes give 15, and (15 + 3) & ~3 is 16.
  return (width * bytes_per_pixel_for(pixel_type) + 3u) & ~3u;
}

ByteVector picture_pixels(std::uint16_t width, std::uint16_t height, std::uint8_t pixel_type,
                          std::uint32_t seed) {
  const std::uint32_t bytes_per_pixel = bytes_per_pixel_for(pixel_type);
  const std::size_t stride = stride_for(width, pixel_type);
  // The vector starts as zeros and the loops touch pixels only, which leaves the fill bytes zero.
  ByteVector pixels(stride * height);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      // Squares of 4 x 4 pixels, with the one at the first stored pixel counted as set.
      const bool check = ((x / 4) + (y / 4)) % 2 == 0;
      std::uint8_t* pixel = &pixels[y * stride + x * bytes_per_pixel];
      for (std::size_t channel = 0; channel < bytes_per_pixel; ++channel) {
        // Even channels grow with x, odd ones with y. In a picture 5 wide, x = 2 gives 2 * 255 / 4
        // = 127. A width or height of 1 divides by 1 instead of 0.
        const std::size_t ramp = channel % 2 == 0 ? x * 255 / (width > 1 ? width - 1 : 1)
                                                  : y * 255 / (height > 1 ? height - 1 : 1);
        // The seed shifts only the set squares, the others hold the inverted ramp. Sums wrap at
        // 256, so seeds 32 apart give the same picture (32 * 40 = 1280 = 5 * 256).
        pixel[channel] = static_cast<std::uint8_t>(check ? ramp + seed * 40 : 255 - ramp);
      }
    }
  }
  return pixels;
}

ByteVector colour_palette(std::uint32_t seed) {
  ByteWriter out;
  for (std::uint32_t i = 0; i < 256; ++i) {
    const std::uint32_t blue = i;
    // Green climbs by 3 an entry and wraps: entry 100 with seed 1 is 350 & 0xFF = 94.
    const std::uint32_t green = (i * 3 + seed * 50) & 0xFF;
    const std::uint32_t red = 255 - i;
    out.u8(static_cast<std::uint8_t>(blue)).u8(static_cast<std::uint8_t>(green));
    out.u8(static_cast<std::uint8_t>(red)).u8(0);
  }
  return out.take();
}

GraphicsImage picture_image(std::uint16_t width, std::uint16_t height, std::uint8_t pixel_type,
                            std::uint8_t compression, std::uint32_t seed) {
  GraphicsImage image;
  image.width = width;
  image.height = height;
  image.pixel_type = pixel_type;
  image.compression = compression;
  image.pixels = picture_pixels(width, height, pixel_type, seed);
  if (pixel_type == 2) image.palette = colour_palette(seed);
  return image;
}

ByteVector visible_rgb(const GraphicsImage& image) {
  const std::uint32_t bytes_per_pixel = bytes_per_pixel_for(image.pixel_type);
  const std::size_t stride = stride_for(image.width, image.pixel_type);
  ByteVector rgb;
  rgb.reserve(std::size_t{image.width} * image.height * 3);
  // Rows are stored bottom first, so the walk starts at the last one. Testing before the decrement
  // ends the loop after row 0 and skips it for height 0.
  for (std::size_t row = image.height; row-- > 0;) {
    for (std::size_t x = 0; x < image.width; ++x) {
      const std::uint8_t* pixel = &image.pixels.at(row * stride + x * bytes_per_pixel);
      // An 8-bit pixel is an index into 4-byte entries, so value 3 reads its colour from palette
      // byte 12. Other pixels hold blue, green and red themselves.
      const std::uint8_t* bgr =
          bytes_per_pixel == 1 ? &image.palette.at(std::size_t{*pixel} * 4) : pixel;
      rgb.push_back(bgr[2]);
      rgb.push_back(bgr[1]);
      rgb.push_back(bgr[0]);
    }
  }
  return rgb;
}

ByteVector graphics_record_raw(std::uint16_t width, std::uint16_t height, std::uint8_t pixel_type,
                               std::uint8_t compression, const ByteVector& body,
                               std::uint16_t offset_x, std::uint16_t offset_y) {
  ByteWriter out;
  // The header adds up to 64 bytes, with the offsets at 32, the width at 40, the pixel type at 48
  // and the body size at 54.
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
      body = encode_rle_planes(image.pixels, bytes_per_pixel).value();
      break;
    case 2:
      body = encode_lz_planes(image.pixels, bytes_per_pixel).value();
      break;
    default:
      throw std::invalid_argument("no such compression");
  }
  // The palette follows the coded pixels uncompressed, and being part of the body it counts in the
  // size field.
  if (image.pixel_type == 2) body.insert(body.end(), image.palette.begin(), image.palette.end());
  return graphics_record_raw(image.width, image.height, image.pixel_type, image.compression, body,
                             image.offset_x, image.offset_y);
}

ByteVector composition_record(const std::vector<ByteVector>& members) {
  return composition_record(members, static_cast<std::uint32_t>(members.size()));
}

ByteVector composition_record(const std::vector<ByteVector>& members, std::uint32_t member_count) {
  ByteWriter out;
  // A 32-byte header with the count at byte 17. The count is written as given, so it may differ
  // from the number of records that follow.
  out.text("BSS-Composition").zeros(2).u32(member_count).zeros(11);
  for (const ByteVector& member : members) out.bytes(member);
  return out.take();
}

}  // namespace quarvel::testkit
