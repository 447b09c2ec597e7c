// Pictures for the benchmarks, made from fixed seeds so that every run on
// every machine measures the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/testkit/engine_image_builder.h"

namespace quarvel::testkit {

// A small fast generator with a fixed seed: the archives are the same on
// every machine and in every run.
class BenchRandom {
 public:
  explicit BenchRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }

 private:
  std::uint64_t state_;
};

// The end-to-end benchmark's picture: flat areas, gradients and a noisy
// patch in regions of 128 x 96 pixels, 32 bits with an opaque fourth byte,
// as a pixel array.
ByteVector bench_picture(std::uint16_t width, std::uint16_t height, std::uint64_t seed);

// Pictures of the kinds a game holds: `kind` 0 a sky of
// smooth gradients (32-bit), 1 a sprite sheet of flat shapes with soft
// alpha edges on a clear ground (32-bit), 2 a photograph with bands of film
// grain (24-bit), 3 a palette picture of flat regions and dithered ramps.
GraphicsImage game_picture(std::uint16_t width, std::uint16_t height, unsigned kind,
                           std::uint64_t seed);

}  // namespace quarvel::testkit
