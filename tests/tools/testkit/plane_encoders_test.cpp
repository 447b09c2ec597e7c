#include "tools/testkit/plane_encoders.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tools/testkit/pixel_patterns.h"

namespace quarvel::testkit {
namespace {

TEST(PlaneTokenBuilders, CodeCountsAndDistancesAsTheDecodersRead) {
  EXPECT_EQ(rle_run(2, 0x55), (ByteVector{0xFF, 0x55}));
  EXPECT_EQ(rle_run(129, 0x55), (ByteVector{0x80, 0x55}));
  EXPECT_EQ(rle_literals({0x09}), (ByteVector{0x00, 0x09}));
  EXPECT_EQ(rle_plane({0xFF, 0x55}), (ByteVector{0x02, 0x00, 0x00, 0x00, 0xFF, 0x55}));

  // The escape value is skipped as a distance code.
  EXPECT_EQ(lz_reference(0x80, 0, 9), (ByteVector{0x80, 0x00, 0x09}));
  EXPECT_EQ(lz_reference(0x80, 127, 9), (ByteVector{0x80, 0x7F, 0x09}));
  EXPECT_EQ(lz_reference(0x80, 128, 9), (ByteVector{0x80, 0x81, 0x09}));
  EXPECT_EQ(lz_reference(0x80, 254, 9), (ByteVector{0x80, 0xFF, 0x09}));
  EXPECT_EQ(lz_reference(0x00, 0, 9), (ByteVector{0x00, 0x01, 0x09}));
  EXPECT_EQ(lz_reference(0xFF, 254, 9), (ByteVector{0xFF, 0xFE, 0x09}));
  EXPECT_EQ(lz_literal(0x80, 0x80), (ByteVector{0x80, 0x80}));
  EXPECT_EQ(lz_plane(0x80, {0x01}), (ByteVector{0x80, 0x06, 0x00, 0x00, 0x00, 0x01}));
}

TEST(PlaneTokenBuilders, RefuseWhatNoTokenCanHold) {
  EXPECT_THROW(rle_run(1, 0), std::invalid_argument);
  EXPECT_THROW(rle_run(130, 0), std::invalid_argument);
  EXPECT_THROW(rle_literals({}), std::invalid_argument);
  EXPECT_THROW(rle_literals(ByteVector(129)), std::invalid_argument);
  EXPECT_THROW(lz_reference(0x00, 255, 1), std::invalid_argument);
}

// Round trips only exercise runs and back-references if the encoders use them.
TEST(PlaneEncoders, CompressWhatRepeats) {
  for (std::uint32_t bytes_per_pixel : {1u, 3u, 4u}) {
    SCOPED_TRACE(bytes_per_pixel);
    const ByteVector runs = make_pixels(PixelPattern::runs, 60000, 7);
    EXPECT_LT(encode_rle_planes(runs, bytes_per_pixel).size(), runs.size() / 10);
    EXPECT_LT(encode_lz_planes(runs, bytes_per_pixel).size(), runs.size() / 10);
    for (PixelPattern pattern : {PixelPattern::gradient, PixelPattern::periodic}) {
      SCOPED_TRACE(pixel_pattern_name(pattern));
      const ByteVector pixels = make_pixels(pattern, 60000, 7);
      EXPECT_LT(encode_lz_planes(pixels, bytes_per_pixel).size(), pixels.size() / 10);
    }
  }
}

}  // namespace
}  // namespace quarvel::testkit
