#include "codecs/picture/adler32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "tools/testkit/pixel_patterns.h"

namespace quarvel {
namespace {

using ByteVector = std::vector<std::uint8_t>;

TEST(Adler32, AgreesWithZlibAcrossItsReductions) {
  for (const std::size_t size :
       std::vector<std::size_t>{0, 1, 15, 16, 17, 5551, 5552, 5553, 11104, 100003}) {
    for (const bool all_ones : {true, false}) {
      const ByteVector bytes = all_ones
                                   ? ByteVector(size, 0xFF)
                                   : testkit::make_pixels(testkit::PixelPattern::random, size, 9);
      const uLong expected = adler32_z(adler32_z(0, nullptr, 0), bytes.data(), bytes.size());
      EXPECT_EQ(adler32(kAdler32Start, bytes), expected) << size << (all_ones ? " x 0xFF" : "");
    }
  }
}

}  // namespace
}  // namespace quarvel
