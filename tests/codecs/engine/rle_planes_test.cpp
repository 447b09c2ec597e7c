/*
 * Runs decode_rle_planes on hand-built streams and compares the bytes taken and the pixels left
 * with values written out by hand. A plane is a little-endian 32-bit count of token bytes followed
 * by the tokens, one plane for each byte of a pixel. One worked stream comes first, then a table
 * of streams that must decode and a table of streams that must be refused, both going through the
 * same small decode helper. No encoder takes part, so an error shared by encoder and decoder
 * cannot hide here.
 */
#include "codecs/engine/rle_planes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "tests/codecs/engine/plane_test_support.h"
#include "tools/testkit/byte_writer.h"
#include "tools/testkit/plane_encoders.h"

namespace quarvel {
namespace {

using namespace plane_tests;
using testkit::counting;
using testkit::forged_rle_plane;
using testkit::rle_literals;
using testkit::rle_plane;
using testkit::rle_run;

// The pixel array starts as zeros and is exactly pixel_bytes long, so a position that no plane
// writes reads back as 0. A refusal shows as an empty consumed.
Decoded decode(const ByteVector& stream, std::size_t pixel_bytes, std::uint32_t bytes_per_pixel) {
  return decode_with(decode_rle_planes, stream, pixel_bytes, bytes_per_pixel);
}

TEST(RleWorkedExample, ThreePlanesOfAFourPixelRow) {
  // A control byte below 0x80 announces control + 1 literals, one from 0x80 up a run of 257 -
  // control. So 0xFD repeats 0x10 four times, 0x03 brings four literals, and 0x00 then 0xFE give
  // one 0xAA and three 0xBB. The counts 2, 5 and 4 leave out their own four bytes: 6 + 9 + 8 = 23
  // bytes taken.
  const ByteVector stream = {0x02, 0x00, 0x00, 0x00, 0xFD, 0x10,                    //
                             0x05, 0x00, 0x00, 0x00, 0x03, 0x01, 0x02, 0x03, 0x04,  //
                             0x04, 0x00, 0x00, 0x00, 0x00, 0xAA, 0xFE, 0xBB,        //
                             0x11, 0x22};  // what follows the planes is not read
  const Decoded result = decode(stream, 12, 3);
  EXPECT_EQ(result.consumed, 23u);
  // Sample i of plane p lands at i * 3 + p, so each group of three takes one sample from each
  // plane.
  EXPECT_EQ(result.pixels,
            (ByteVector{0x10, 0x01, 0xAA, 0x10, 0x02, 0xBB, 0x10, 0x03, 0xBB, 0x10, 0x04, 0xBB}));
}

class RleEdgeCaseTest : public testing::TestWithParam<PlaneCase> {};

// Checking consumed as well as pixels catches a decoder that paints correctly but stops at the
// wrong byte, which would misplace whatever follows the planes.
TEST_P(RleEdgeCaseTest, DecodesExactly) {
  const PlaneCase& c = GetParam();
  const Decoded result = decode(c.stream, c.pixel_bytes, c.bytes_per_pixel);
  EXPECT_EQ(result.consumed, c.expected_consumed);
  EXPECT_EQ(result.pixels, c.expected_pixels);
}

// The last number in a row is the sum of four header bytes and the token bytes over all planes;
// for the row fill case that is 3 * (4 + 2) = 18. There, 32 pixel bytes give planes 0 and 1 eleven
// positions but plane 2 only ten, hence its shorter run. A forged plane states its own count,
// which may differ from the bytes it holds.
INSTANTIATE_TEST_SUITE_P(
    Streams, RleEdgeCaseTest,
    testing::Values(
        PlaneCase{"EmptyPlanesTakeFourBytesEach", 3, 6,
                  join({rle_plane({}), rle_plane({}), rle_plane({})}), repeated(6, 0), 12},
        PlaneCase{"EmptyMiddlePlaneLeavesItsPositionsZero",
                  3,
                  6,
                  join({rle_plane({0xFF, 0x0A}), rle_plane({}), rle_plane({0xFF, 0x0C})}),
                  {0x0A, 0x00, 0x0C, 0x0A, 0x00, 0x0C},
                  16},
        PlaneCase{"Control00IsOneLiteral", 1, 4, rle_plane({0x00, 0x42}), {0x42, 0, 0, 0}, 6},
        PlaneCase{"Control7FIs128Literals", 1, 128, rle_plane(join({{0x7F}, counting(128, 0)})),
                  counting(128, 0), 133},
        PlaneCase{"Control80IsARunOf129", 1, 132, rle_plane({0x80, 0x5A}),
                  join({repeated(129, 0x5A), repeated(3, 0)}), 6},
        PlaneCase{"ControlFFIsARunOf2", 1, 4, rle_plane({0xFF, 0x5A}), {0x5A, 0x5A, 0, 0}, 6},
        // Width 5 at 3 bytes per pixel: stride 16, one fill byte per row; the
        // planes run on through it into the next row.
        PlaneCase{"PlanesRunThroughRowFillBytes",
                  3,
                  32,
                  join({rle_plane(rle_run(11, 0xA0)), rle_plane(rle_run(11, 0xB1)),
                        rle_plane(rle_run(10, 0xC2))}),
                  {0xA0, 0xB1, 0xC2, 0xA0, 0xB1, 0xC2, 0xA0, 0xB1, 0xC2, 0xA0, 0xB1,
                   0xC2, 0xA0, 0xB1, 0xC2, 0xA0, 0xB1, 0xC2, 0xA0, 0xB1, 0xC2, 0xA0,
                   0xB1, 0xC2, 0xA0, 0xB1, 0xC2, 0xA0, 0xB1, 0xC2, 0xA0, 0xB1},
                  18},
        PlaneCase{"FewerSamplesThanPositionsLeaveZeros",
                  4,
                  8,
                  join({rle_plane(rle_literals({0x01})), rle_plane({}), rle_plane(rle_run(2, 0x03)),
                        rle_plane({})}),
                  {0x01, 0, 0x03, 0, 0, 0, 0x03, 0},
                  20},
        // N = 1 covers only the control byte; the token is read whole and the
        // next plane starts right after it.
        PlaneCase{"LiteralTokenCrossingThePlaneEnd",
                  3,
                  6,
                  join({forged_rle_plane(1, {0x01, 0x0A, 0x0B}), rle_plane({0xFF, 0x0C}),
                        forged_rle_plane(1, {0xFF, 0x0D})}),
                  {0x0A, 0x0C, 0x0D, 0x0B, 0x0C, 0x0D},
                  19},
        PlaneCase{"RunTokenCrossingTheEndOfTheLastPlane",
                  1,
                  2,
                  forged_rle_plane(1, {0xFF, 0x0E}),
                  {0x0E, 0x0E},
                  6},
        PlaneCase{"StreamFillingThePixelArrayExactly",
                  4,
                  8,
                  join({rle_plane(rle_run(2, 1)), rle_plane(rle_run(2, 2)),
                        rle_plane(rle_literals({3, 4})), rle_plane(rle_run(2, 5))}),
                  {1, 2, 3, 5, 1, 2, 4, 5},
                  25},
        PlaneCase{"NoPixelsAndNoSamples",
                  4,
                  0,
                  join({rle_plane({}), rle_plane({}), rle_plane({}), rle_plane({})}),
                  {},
                  16}),
    case_name<PlaneCase>);

class RleMalformedTest : public testing::TestWithParam<MalformedPlaneCase> {};

// Only the refusal is compared; what the pixel array holds afterwards is left open.
TEST_P(RleMalformedTest, IsDeclined) {
  const MalformedPlaneCase& c = GetParam();
  EXPECT_EQ(decode(c.stream, c.pixel_bytes, c.bytes_per_pixel).consumed, std::nullopt);
}

// Most rows break one rule, so that a single missing check shows up. In PlaneLongerThanTheSource
// the run of 3 would fit the pixels, and only the stated 5 token bytes exceed the 2 present. In
// LastPlanePastItsPositions the eleventh sample of plane 2 would land at 10 * 3 + 2 = 32, one past
// the array.
INSTANTIATE_TEST_SUITE_P(
    Streams, RleMalformedTest,
    testing::Values(
        MalformedPlaneCase{"NoSource", 1, 4, {}},
        MalformedPlaneCase{"ShortPlaneHeader", 1, 4, {0x00, 0x00, 0x00}},
        MalformedPlaneCase{"MissingLaterPlane", 3, 6, join({rle_plane({}), rle_plane({})})},
        MalformedPlaneCase{"LiteralsPastTheSource", 1, 4, forged_rle_plane(3, {0x03, 0x01, 0x02})},
        MalformedPlaneCase{"RunValuePastTheSource", 1, 4, forged_rle_plane(1, {0xFF})},
        MalformedPlaneCase{"CrossingTokenPastTheSource", 1, 4, forged_rle_plane(1, {0x01, 0x0A})},
        MalformedPlaneCase{"PlaneLongerThanTheSource", 1, 4, forged_rle_plane(5, {0xFE, 0x07})},
        MalformedPlaneCase{"LiteralsPastThePixels", 1, 4, rle_plane(rle_literals(counting(5, 0)))},
        MalformedPlaneCase{"RunPastThePixels", 1, 4, rle_plane(rle_run(5, 0x01))},
        MalformedPlaneCase{"LastPlanePastItsPositions", 3, 32,
                           join({rle_plane({}), rle_plane({}), rle_plane(rle_run(11, 0xC2))})},
        MalformedPlaneCase{"SampleWithoutPixels", 1, 0, rle_plane(rle_literals({0x01}))},
        MalformedPlaneCase{
            "SampleInAPlaneWithNoPositions", 4, 2,
            join({rle_plane({}), rle_plane({}), rle_plane(rle_literals({0x01})), rle_plane({})})},
        MalformedPlaneCase{"TwoBytesPerPixel", 2, 4, join({rle_plane({}), rle_plane({})})},
        MalformedPlaneCase{"ZeroBytesPerPixel", 0, 4, {}}),
    case_name<MalformedPlaneCase>);

}  // namespace
}  // namespace quarvel
