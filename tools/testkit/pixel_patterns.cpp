/*
 * Fills a byte array of the requested size according to one of four patterns. The generator is
 * seeded afresh in each call and no state outlives it, so equal arguments give equal bytes. The
 * gradient uses the seed as its starting value and draws nothing.
 */
#include "tools/testkit/pixel_patterns.h"

#include <algorithm>
#include <random>

namespace quarvel::testkit {

const char* pixel_pattern_name(PixelPattern pattern) {
  switch (pattern) {
    case PixelPattern::random:
      return "random";
    case PixelPattern::runs:
      return "runs";
    case PixelPattern::gradient:
      return "gradient";
    case PixelPattern::periodic:
      return "periodic";
  }
  // Reached only by a value outside the four enumerators.
  return "unknown";
}

ByteVector make_pixels(PixelPattern pattern, std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  auto next_byte = [&] { return static_cast<std::uint8_t>(rng() >> 24); };
  ByteVector pixels(size);
  switch (pattern) {
    case PixelPattern::random:
      for (auto& byte : pixels) byte = next_byte();
      break;
    case PixelPattern::runs:
      for (std::size_t p = 0; p < size;) {
        // Clipping to what is left makes the last run end exactly at size.
        const std::size_t length = std::min<std::size_t>(1 + rng() % 600, size - p);
        std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(p), length, next_byte());
        p += length;
      }
      break;
    case PixelPattern::gradient:
      for (std::size_t p = 0; p < size; ++p) {
        // The sum wraps modulo 256: seed 0 and p = 100 give 300 + 2 = 302, stored as 46.
        pixels[p] = static_cast<std::uint8_t>(seed + p * 3 + p / 50);
      }
      break;
    case PixelPattern::periodic: {
      // 97 shares no factor with 3 or 4, so every plane repeats too.
      ByteVector block(97);
      for (auto& byte : block) byte = next_byte();
      for (std::size_t p = 0; p < size; ++p) pixels[p] = block[p % block.size()];
      break;
    }
  }
  return pixels;
}

}  // namespace quarvel::testkit
