// Both plane codings round-trip: what the project's encoder makes of an
// image, the decoder turns back into the same pixels, taking the whole
// stream and nothing after it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>

#include "base/checked_size.h"
#include "codecs/engine/lz_plane_encoder.h"
#include "codecs/engine/lz_planes.h"
#include "codecs/engine/rle_plane_encoder.h"
#include "codecs/engine/rle_planes.h"
#include "tests/codecs/engine/plane_test_support.h"
#include "tools/testkit/pixel_patterns.h"

namespace quarvel {
namespace {

using namespace plane_tests;

enum class Coding { run_length, back_reference };

// Test names say which method a row uses, not the enum's bytes.
void PrintTo(Coding coding, std::ostream* out) {
  *out << (coding == Coding::run_length ? "run-length" : "back-reference");
}

struct Codec {
  const char* name;
  std::optional<ByteVector> (*encode)(Bytes pixels, std::uint32_t bytes_per_pixel);
  PlaneDecoder decode;
};

Codec codec_of(Coding coding) {
  if (coding == Coding::run_length) {
    return {"Rle", encode_rle_planes, decode_rle_planes};
  }
  return {"Lz", encode_lz_planes, decode_lz_planes};
}

using RoundTripParam = std::tuple<Coding, std::uint32_t, std::uint16_t, std::uint16_t>;

std::string image_name(const testing::TestParamInfo<RoundTripParam>& param) {
  const auto [coding, bytes_per_pixel, width, height] = param.param;
  return std::string(codec_of(coding).name) + "_" + std::to_string(bytes_per_pixel * 8) + "bit_" +
         std::to_string(width) + "x" + std::to_string(height);
}

class PlaneRoundTripTest : public testing::TestWithParam<RoundTripParam> {};

TEST_P(PlaneRoundTripTest, ReproducesThePixelsAndConsumesTheWholeStream) {
  const auto [coding, bytes_per_pixel, width, height] = GetParam();
  const Codec codec = codec_of(coding);
  const std::size_t size =
      static_cast<std::size_t>(*padded_stride(width, bytes_per_pixel) * height);
  for (const auto pattern : {testkit::PixelPattern::random, testkit::PixelPattern::runs,
                             testkit::PixelPattern::gradient, testkit::PixelPattern::periodic}) {
    SCOPED_TRACE(testkit::pixel_pattern_name(pattern));
    const ByteVector pixels = testkit::make_pixels(pattern, size, width * 31u + height);
    const ByteVector stream = codec.encode(pixels, bytes_per_pixel).value();
    // An 8-bit image's palette follows the planes.
    const Decoded result =
        decode_with(codec.decode, join({stream, repeated(16, 0xEE)}), size, bytes_per_pixel);
    EXPECT_EQ(result.consumed, stream.size());
    EXPECT_EQ(result.pixels, pixels);
  }
}

// Widths 1 to 4 give every amount of row fill at 1 and 3 bytes per pixel.
INSTANTIATE_TEST_SUITE_P(Images, PlaneRoundTripTest,
                         testing::Combine(testing::Values(Coding::run_length,
                                                          Coding::back_reference),
                                          testing::Values(1u, 3u, 4u),
                                          testing::Values<std::uint16_t>(0, 1, 2, 3, 4, 203),
                                          testing::Values<std::uint16_t>(0, 1, 37)),
                         image_name);

}  // namespace
}  // namespace quarvel
