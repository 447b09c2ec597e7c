// Deterministic pixel arrays of typical kinds for round trips and benchmarks
// of the image codecs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/testkit/byte_writer.h"

namespace quarvel::testkit {

enum class PixelPattern {
  random,    // every byte value, no structure
  runs,      // long stretches of one value (photograph-free artwork)
  gradient,  // slowly changing values: small, repeating differences
  periodic,  // one block of noise repeated, for distant matches
};

const char* pixel_pattern_name(PixelPattern pattern);

ByteVector make_pixels(PixelPattern pattern, std::size_t size, std::uint32_t seed);

}  // namespace quarvel::testkit
