/*
 * Checks decode_rle_planes, which expands one run-length coded plane for each byte of a pixel,
 * spreads the samples over the pixel array and returns the number of source bytes used, or nothing
 * for a stream it declines. Each test passes its stream through decode() and looks at the returned
 * count, and for accepted streams at the pixels too. Hand-written streams fix the token coding and
 * its limits, while the round trip covers many image sizes with streams from the testkit encoder.
 */
#include "engine_images/rle_planes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "support/checked_size.h"
#include "tools/testkit/byte_writer.h"
#include "tools/testkit/pixel_patterns.h"
#include "tools/testkit/plane_encoders.h"

namespace quarvel {
namespace {

using testkit::ByteVector;
using testkit::ByteWriter;
using testkit::counting;
using testkit::forged_rle_plane;
using testkit::rle_literals;
using testkit::rle_plane;
using testkit::rle_run;

ByteVector repeated(std::size_t count, std::uint8_t value) {
  return ByteVector(count, value);
}

// Lets a case list its planes one by one; the decoder expects each header directly after the
// previous plane's last token.
ByteVector join(std::initializer_list<ByteVector> parts) {
  ByteWriter writer;
  for (const ByteVector& part : parts) writer.bytes(part);
  return writer.take();
}

// The source and the pixel array are exactly as large as the case says, so a
// sanitizer build catches any access outside them.
struct Decoded {
  // Stays empty for a declined stream, which keeps a refusal apart from a count of 0.
  std::optional<std::size_t> consumed;
  ByteVector pixels;
};

Decoded decode(const ByteVector& stream, std::size_t pixel_bytes, std::uint32_t bytes_per_pixel) {
  const ByteVector source(stream);
  // Planes may hold fewer samples than they have positions, and the expected pixels then show the
  // zeros set here.
  Decoded result{std::nullopt, ByteVector(pixel_bytes, 0)};
  result.consumed = decode_rle_planes(source, result.pixels, bytes_per_pixel);
  return result;
}

template <typename Case>
std::string case_name(const testing::TestParamInfo<Case>& param) {
  // Becomes part of the GoogleTest name, where duplicates within a suite and characters other than
  // letters, digits and underscores are not allowed.
  return param.param.name;
}

// A plane starts with a 4-byte little-endian count of its token bytes. A control below 0x80 is
// followed by control + 1 literals; from 0x80 up, one value follows and is repeated 257 - control
// times. So FD 10 is four times 10, 03 brings four literals, 00 AA is a single AA and FE BB is
// three times BB.
TEST(RleWorkedExample, ThreePlanesOfAFourPixelRow) {
  const ByteVector stream = {0x02, 0x00, 0x00, 0x00, 0xFD, 0x10,                    //
                             0x05, 0x00, 0x00, 0x00, 0x03, 0x01, 0x02, 0x03, 0x04,  //
                             0x04, 0x00, 0x00, 0x00, 0x00, 0xAA, 0xFE, 0xBB,        //
                             0x11, 0x22};  // what follows the planes is not read
  const Decoded result = decode(stream, 12, 3);
  // The count in a header leaves out the header itself, so the planes take 4 + 2, 4 + 5 and 4 + 4
  // bytes, 23 together.
  EXPECT_EQ(result.consumed, 23u);
  // Sample k of plane p sits at p + 3 * k. Samples are stored as they come, with no running sum
  // over them.
  EXPECT_EQ(result.pixels,
            (ByteVector{0x10, 0x01, 0xAA, 0x10, 0x02, 0xBB, 0x10, 0x03, 0xBB, 0x10, 0x04, 0xBB}));
}

struct RleCase {
  std::string name;
  // Sets how many planes are read as well as the step between two samples of a plane.
  std::uint32_t bytes_per_pixel;
  std::size_t pixel_bytes;
  ByteVector stream;
  ByteVector expected_pixels;
  // Follows the tokens rather than the declared lengths: LiteralTokenCrossingThePlaneEnd takes 7 +
  // 6 + 6 = 19 bytes, though its first header declares a single token byte.
  std::size_t expected_consumed;
};

// Has to be in the same namespace as RleCase for GoogleTest to find it; failures then show the
// case name instead of raw bytes.
void PrintTo(const RleCase& c, std::ostream* os) {
  *os << c.name;
}

class RleEdgeCaseTest : public testing::TestWithParam<RleCase> {};

// Both values matter: a wrong count would misplace the palette behind an 8-bit image even if the
// pixels were right.
TEST_P(RleEdgeCaseTest, DecodesExactly) {
  const RleCase& c = GetParam();
  const Decoded result = decode(c.stream, c.pixel_bytes, c.bytes_per_pixel);
  EXPECT_EQ(result.consumed, c.expected_consumed);
  EXPECT_EQ(result.pixels, c.expected_pixels);
}

// Controls 0x7F and 0x80 are neighbours with opposite meanings: 128 literals, 4 + 1 + 128 = 133
// bytes in all, against a run of 129 in 6 bytes. The 32 bytes of PlanesRunThroughRowFillBytes do
// not divide by 3, so the first two planes have 11 positions and the third has 10, ending at
// offset 29.
INSTANTIATE_TEST_SUITE_P(
    Streams, RleEdgeCaseTest,
    testing::Values(
        RleCase{"EmptyPlanesTakeFourBytesEach", 3, 6,
                join({rle_plane({}), rle_plane({}), rle_plane({})}), repeated(6, 0), 12},
        RleCase{"EmptyMiddlePlaneLeavesItsPositionsZero",
                3,
                6,
                join({rle_plane({0xFF, 0x0A}), rle_plane({}), rle_plane({0xFF, 0x0C})}),
                {0x0A, 0x00, 0x0C, 0x0A, 0x00, 0x0C},
                16},
        RleCase{"Control00IsOneLiteral", 1, 4, rle_plane({0x00, 0x42}), {0x42, 0, 0, 0}, 6},
        RleCase{"Control7FIs128Literals", 1, 128, rle_plane(join({{0x7F}, counting(128, 0)})),
                counting(128, 0), 133},
        RleCase{"Control80IsARunOf129", 1, 132, rle_plane({0x80, 0x5A}),
                join({repeated(129, 0x5A), repeated(3, 0)}), 6},
        RleCase{"ControlFFIsARunOf2", 1, 4, rle_plane({0xFF, 0x5A}), {0x5A, 0x5A, 0, 0}, 6},
        // Width 5 at 3 bytes per pixel: stride 16, one fill byte per row; the
        // planes run on through it into the next row.
        RleCase{"PlanesRunThroughRowFillBytes",
                3,
                32,
                join({rle_plane(rle_run(11, 0xA0)), rle_plane(rle_run(11, 0xB1)),
                      rle_plane(rle_run(10, 0xC2))}),
                {0xA0, 0xB1, 0xC2, 0xA0, 0xB1, 0xC2, 0xA0, 0xB1, 0xC2, 0xA0, 0xB1,
                 0xC2, 0xA0, 0xB1, 0xC2, 0xA0, 0xB1, 0xC2, 0xA0, 0xB1, 0xC2, 0xA0,
                 0xB1, 0xC2, 0xA0, 0xB1, 0xC2, 0xA0, 0xB1, 0xC2, 0xA0, 0xB1},
                18},
        RleCase{"FewerSamplesThanPositionsLeaveZeros",
                4,
                8,
                join({rle_plane(rle_literals({0x01})), rle_plane({}), rle_plane(rle_run(2, 0x03)),
                      rle_plane({})}),
                {0x01, 0, 0x03, 0, 0, 0, 0x03, 0},
                20},
        // N = 1 covers only the control byte; the token is read whole and the
        // next plane starts right after it.
        RleCase{"LiteralTokenCrossingThePlaneEnd",
                3,
                6,
                join({forged_rle_plane(1, {0x01, 0x0A, 0x0B}), rle_plane({0xFF, 0x0C}),
                      forged_rle_plane(1, {0xFF, 0x0D})}),
                {0x0A, 0x0C, 0x0D, 0x0B, 0x0C, 0x0D},
                19},
        RleCase{"RunTokenCrossingTheEndOfTheLastPlane",
                1,
                2,
                forged_rle_plane(1, {0xFF, 0x0E}),
                {0x0E, 0x0E},
                6},
        RleCase{"StreamFillingThePixelArrayExactly",
                4,
                8,
                join({rle_plane(rle_run(2, 1)), rle_plane(rle_run(2, 2)),
                      rle_plane(rle_literals({3, 4})), rle_plane(rle_run(2, 5))}),
                {1, 2, 3, 5, 1, 2, 4, 5},
                25},
        RleCase{"NoPixelsAndNoSamples",
                4,
                0,
                join({rle_plane({}), rle_plane({}), rle_plane({}), rle_plane({})}),
                {},
                16}),
    case_name<RleCase>);

// Has no expected pixels, because a declined stream is judged by its missing count alone.
struct MalformedRleCase {
  std::string name;
  std::uint32_t bytes_per_pixel;
  std::size_t pixel_bytes;
  ByteVector stream;
};

void PrintTo(const MalformedRleCase& c, std::ostream* os) {
  *os << c.name;
}

class RleMalformedTest : public testing::TestWithParam<MalformedRleCase> {};

TEST_P(RleMalformedTest, IsDeclined) {
  const MalformedRleCase& c = GetParam();
  EXPECT_EQ(decode(c.stream, c.pixel_bytes, c.bytes_per_pixel).consumed, std::nullopt);
}

// A token may cross the end of its plane but not the end of the source: control 01 needs two
// literals and CrossingTokenPastTheSource has one. In LastPlanePastItsPositions the eleventh
// sample would land at 2 + 10 * 3 = 32, just outside the array. In SampleInAPlaneWithNoPositions
// the third plane would start at offset 2 of a 2-byte array. TwoBytesPerPixel has two well-formed
// planes and is declined for its pixel size.
INSTANTIATE_TEST_SUITE_P(
    Streams, RleMalformedTest,
    testing::Values(
        MalformedRleCase{"NoSource", 1, 4, {}},
        MalformedRleCase{"ShortPlaneHeader", 1, 4, {0x00, 0x00, 0x00}},
        MalformedRleCase{"MissingLaterPlane", 3, 6, join({rle_plane({}), rle_plane({})})},
        MalformedRleCase{"LiteralsPastTheSource", 1, 4, forged_rle_plane(3, {0x03, 0x01, 0x02})},
        MalformedRleCase{"RunValuePastTheSource", 1, 4, forged_rle_plane(1, {0xFF})},
        MalformedRleCase{"CrossingTokenPastTheSource", 1, 4, forged_rle_plane(1, {0x01, 0x0A})},
        MalformedRleCase{"PlaneLongerThanTheSource", 1, 4, forged_rle_plane(5, {0xFE, 0x07})},
        MalformedRleCase{"LiteralsPastThePixels", 1, 4, rle_plane(rle_literals(counting(5, 0)))},
        MalformedRleCase{"RunPastThePixels", 1, 4, rle_plane(rle_run(5, 0x01))},
        MalformedRleCase{"LastPlanePastItsPositions", 3, 32,
                         join({rle_plane({}), rle_plane({}), rle_plane(rle_run(11, 0xC2))})},
        MalformedRleCase{"SampleWithoutPixels", 1, 0, rle_plane(rle_literals({0x01}))},
        MalformedRleCase{
            "SampleInAPlaneWithNoPositions", 4, 2,
            join({rle_plane({}), rle_plane({}), rle_plane(rle_literals({0x01})), rle_plane({})})},
        MalformedRleCase{"TwoBytesPerPixel", 2, 4, join({rle_plane({}), rle_plane({})})},
        MalformedRleCase{"ZeroBytesPerPixel", 0, 4, {}}),
    case_name<MalformedRleCase>);

using RoundTripParam = std::tuple<std::uint32_t, std::uint16_t, std::uint16_t>;

// Gives names such as 8bit_3x37, so a failing size can be read from the test name.
std::string image_name(const testing::TestParamInfo<RoundTripParam>& param) {
  const auto [bytes_per_pixel, width, height] = param.param;
  return std::to_string(bytes_per_pixel * 8) + "bit_" + std::to_string(width) + "x" +
         std::to_string(height);
}

class RleRoundTripTest : public testing::TestWithParam<RoundTripParam> {};

TEST_P(RleRoundTripTest, ReproducesThePixelsAndConsumesTheWholeStream) {
  const auto [bytes_per_pixel, width, height] = GetParam();
  // Row fill is part of the image here: one pixel of 3 bytes takes a stride of 4, so 37 rows give
  // 148 bytes. With no rows or no columns the size is 0, and the stream consists of empty planes
  // that must still be consumed.
  const std::size_t size =
      static_cast<std::size_t>(*padded_stride(width, bytes_per_pixel) * height);
  for (const auto pattern : {testkit::PixelPattern::random, testkit::PixelPattern::runs,
                             testkit::PixelPattern::gradient, testkit::PixelPattern::periodic}) {
    // Adds the pattern to failure messages, since the loop runs all four within one test.
    SCOPED_TRACE(testkit::pixel_pattern_name(pattern));
    // The last argument depends on width and height alone, so a failing size is built from the
    // same arguments on every run.
    const ByteVector pixels = testkit::make_pixels(pattern, size, width * 31u + height);
    const ByteVector stream = testkit::encode_rle_planes(pixels, bytes_per_pixel);
    // An 8-bit image's palette follows the planes.
    const Decoded result = decode(join({stream, repeated(16, 0xEE)}), size, bytes_per_pixel);
    // The source is 16 bytes longer than the stream, so this holds only if the decoder stops after
    // the last plane.
    EXPECT_EQ(result.consumed, stream.size());
    EXPECT_EQ(result.pixels, pixels);
  }
}

// Widths 1 to 4 give every amount of row fill at 1 and 3 bytes per pixel.
INSTANTIATE_TEST_SUITE_P(Images, RleRoundTripTest,
                         testing::Combine(testing::Values(1u, 3u, 4u),
                                          testing::Values<std::uint16_t>(0, 1, 2, 3, 4, 203),
                                          testing::Values<std::uint16_t>(0, 1, 37)),
                         image_name);

}  // namespace
}  // namespace quarvel
