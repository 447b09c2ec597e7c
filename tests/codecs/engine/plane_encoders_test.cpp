// What the plane encoders make of pixels beyond decoding back to them (the
// round trip is plane_round_trip_test.cpp): they compress what repeats, keep
// their back-references inside the window, and pick the escape byte that
// costs least.
#include <gtest/gtest.h>

#include <array>

#include "codecs/engine/lz_plane_encoder.h"
#include "codecs/engine/rle_plane_encoder.h"
#include "tools/testkit/pixel_patterns.h"

namespace quarvel {
namespace {

using testkit::ByteVector;
using testkit::PixelPattern;

TEST(PlaneEncoders, CompressWhatRepeats) {
  for (std::uint32_t bytes_per_pixel : {1u, 3u, 4u}) {
    SCOPED_TRACE(bytes_per_pixel);
    const ByteVector runs = testkit::make_pixels(PixelPattern::runs, 60000, 7);
    EXPECT_LT(encode_rle_planes(runs, bytes_per_pixel)->size(), runs.size() / 10);
    EXPECT_LT(encode_lz_planes(runs, bytes_per_pixel)->size(), runs.size() / 10);
    for (PixelPattern pattern : {PixelPattern::gradient, PixelPattern::periodic}) {
      SCOPED_TRACE(testkit::pixel_pattern_name(pattern));
      const ByteVector pixels = testkit::make_pixels(pattern, 60000, 7);
      EXPECT_LT(encode_lz_planes(pixels, bytes_per_pixel)->size(), pixels.size() / 10);
    }
  }
}

TEST(PlaneEncoders, RandomSamplesGrowByLittleMoreThanTheirHeaders) {
  const ByteVector noise = testkit::make_pixels(PixelPattern::random, 60000, 3);
  EXPECT_LE(encode_rle_planes(noise, 1)->size(), 4 + noise.size() + noise.size() / 128 + 1);
  // The least frequent difference of 60000 random ones is met well under
  // 60000 / 256 times, and each costs one byte more.
  EXPECT_LE(encode_lz_planes(noise, 1)->size(), 5 + noise.size() + noise.size() / 256);
}

TEST(PlaneEncoders, BackReferencesStayInsideTheWindow) {
  // A period of 300 samples repeats only farther back than any distance
  // reaches; a period of 200 repeats inside the window.
  const ByteVector noise = testkit::make_pixels(PixelPattern::random, 300, 5);
  auto periodic = [&](std::size_t period) {
    ByteVector pixels(30000);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = noise[i % period];
    return pixels;
  };
  const std::size_t far = encode_lz_planes(periodic(300), 1)->size();
  const std::size_t near = encode_lz_planes(periodic(200), 1)->size();
  EXPECT_GT(far, 30000u * 9 / 10);
  EXPECT_LT(near, 30000u / 20);
}

TEST(PlaneEncoders, EscapeIsTheLeastFrequentDifference) {
  const ByteVector pixels = testkit::make_pixels(PixelPattern::gradient, 5000, 11);
  std::array<std::size_t, 256> counts{};
  for (std::size_t k = 0; k < pixels.size(); ++k) {
    ++counts[k == 0 ? pixels[0] : static_cast<std::uint8_t>(pixels[k] - pixels[k - 1])];
  }
  const std::uint8_t escape = (*encode_lz_planes(pixels, 1))[0];
  for (std::size_t value = 0; value < 256; ++value) {
    SCOPED_TRACE(value);
    EXPECT_LE(counts[escape], counts[value]);
    if (value < escape) {
      EXPECT_LT(counts[escape], counts[value]);  // the lowest on a tie
    }
  }
}

TEST(PlaneEncoders, RefuseWhatNoStreamCanHold) {
  const ByteVector pixels(12);
  EXPECT_FALSE(encode_rle_planes(pixels, 2));
  EXPECT_FALSE(encode_lz_planes(pixels, 0));
}

}  // namespace
}  // namespace quarvel
