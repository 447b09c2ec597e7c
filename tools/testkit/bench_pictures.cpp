/*
 * Computes test pictures from pixel coordinates and a seeded generator, so equal arguments give
 * equal bytes. One routine returns a bare 32-bit pixel array, the other a GraphicsImage with pixel
 * type, stride and, for 8-bit pictures, a palette. Both draw random numbers while walking the rows
 * from y = 0, so an added, dropped or reordered draw changes the random bytes after it.
 */
#include "tools/testkit/bench_pictures.h"

#include <cmath>

namespace quarvel::testkit {
namespace {

std::uint8_t clamp_byte(long value) {
  // A plain cast would wrap, turning a value of 300 into 44 and a highlight into a dark spot.
  return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

}  // namespace

// The seed must not be 0: the generator only shifts and xors its state, so a zero state yields
// zeros for ever and the noisy regions would be flat.
ByteVector bench_picture(std::uint16_t width, std::uint16_t height, std::uint64_t seed) {
  BenchRandom random(seed);
  ByteVector pixels(std::size_t{width} * height * 4);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      std::uint8_t* pixel = &pixels[(y * width + x) * 4];
      // Neighbouring regions differ by one, which makes diagonal bands: with seed 1 the top left
      // region is 1, and both the one to its right and the one below are 2.
      const std::size_t region = (x / 128 + y / 96 + seed) % 4;
      for (std::size_t channel = 0; channel < 3; ++channel) {
        std::uint8_t value = 0;
        if (region == 0) value = static_cast<std::uint8_t>(seed * 37 + channel * 80);
        if (region == 1) value = static_cast<std::uint8_t>(x / 4 + channel * y / 8);
        if (region == 2) value = static_cast<std::uint8_t>(y / 3 + channel * 50);
        if (region == 3) value = static_cast<std::uint8_t>(random.next() >> 56);
        pixel[channel] = value;
      }
      pixel[3] = 0xFF;
    }
  }
  return pixels;
}

GraphicsImage game_picture(std::uint16_t width, std::uint16_t height, unsigned kind,
                           std::uint64_t seed) {
  // Mixing in the kind gives pictures of one seed different sequences: seed 2 starts at 15839 for
  // kind 0 and at 15842 for kind 3.
  BenchRandom random(seed * 7919 + kind + 1);
  GraphicsImage image;
  image.width = width;
  image.height = height;
  // Kinds 0 and 1 share pixel type 0, kind 2 becomes type 1 and kind 3 type 2; `kind` must stay
  // within 0 to 3.
  image.pixel_type = static_cast<std::uint8_t>(kind == 0 || kind == 1 ? 0 : kind - 1);
  const std::uint32_t bytes_per_pixel = bytes_per_pixel_for(image.pixel_type);
  const std::size_t stride = stride_for(width, image.pixel_type);
  // The loops below write only the pixels, so this zero fill is what defines the fill bytes at the
  // end of each padded row.
  image.pixels.assign(stride * height, 0);
  if (image.pixel_type == 2) image.palette = colour_palette(static_cast<std::uint32_t>(seed));
  // The width must be at least 4, or `below` divides by zero. The draw is made for each kind,
  // though only the sky uses the centre, so skipping it would shift the film grain.
  const long cx = static_cast<long>(width) / 2 + static_cast<long>(random.below(width / 4));
  const long cy = static_cast<long>(height) / 2;
  for (std::size_t y = 0; y < height; ++y) {
    // y counts from the top while rows are stored bottom first, so y = 0 lands in the last row.
    std::uint8_t* row = &image.pixels[(height - 1 - y) * stride];
    for (std::size_t x = 0; x < width; ++x) {
      std::uint8_t* pixel = row + x * bytes_per_pixel;
      const long dx = static_cast<long>(x) - cx;
      const long dy = static_cast<long>(y) - cy;
      const long distance = static_cast<long>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
      if (kind == 0) {  // a sky: smooth gradients, a glow
        pixel[0] = clamp_byte(255 - static_cast<long>(y * 200 / height) - distance / 8);
        pixel[1] = clamp_byte(static_cast<long>(x * 120 / width + y * 80 / height));
        pixel[2] = clamp_byte(40 + static_cast<long>(y * 100 / height) + 300 / (1 + distance / 16));
        pixel[3] = 0xFF;
      } else if (kind == 1) {  // a sprite sheet: flat shapes, soft edges, clear around
        const long cell = 128;
        const long ex = static_cast<long>(x % cell) - cell / 2;
        const long ey = static_cast<long>(y % cell) - cell / 2;
        // Counts inwards from a circle of radius 48. Times 64, it gives alpha 0 at distance 48,
        // then 64, 128 and 192 at 47, 46 and 45, and 255 from 44 inwards.
        const long edge = 48 - static_cast<long>(std::sqrt(static_cast<double>(ex * ex + ey * ey)));
        const std::uint8_t shade =
            static_cast<std::uint8_t>((x / cell * 53 + y / cell * 97) & 0xFF);
        pixel[0] = shade;
        pixel[1] = static_cast<std::uint8_t>(shade / 2 + 60);
        pixel[2] = static_cast<std::uint8_t>(255 - shade);
        pixel[3] = clamp_byte(edge * 64);
        // Clears the colour as well, so that the ground between shapes is all zero bytes.
        if (pixel[3] == 0) pixel[0] = pixel[1] = pixel[2] = 0;
      } else if (kind == 2) {  // a photograph: bands of film grain over a gradient
        const bool grainy = (y / 64) % 2 == 1;
        for (unsigned c = 0; c < 3; ++c) {
          const long base = static_cast<long>((x + c * 200) * 255 / (width + 400));
          const long grain = grainy ? static_cast<long>(random.below(33)) - 16 : 0;
          pixel[c] = clamp_byte(base + grain);
        }
      } else {  // a palette picture: flat regions and a dithered ramp
        static constexpr std::uint8_t kOrder[4][4] = {
            {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
        const std::size_t band = y * 4 / height;
        pixel[0] =
            band % 2 == 0
                ? static_cast<std::uint8_t>((x / 96 + band * 16) & 0xFF)
                : static_cast<std::uint8_t>((x * 255 / width + kOrder[y % 4][x % 4] / 4) & 0xFF);
      }
    }
  }
  return image;
}

}  // namespace quarvel::testkit
