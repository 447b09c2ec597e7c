/*
 * Pins down the byte coding of the LZ planes by decoding fixed streams, which must give exact
 * pixels and an exact count of bytes consumed, or be declined. Each plane begins with an escape
 * byte E and a 4-byte length L that counts those 5 bytes too. The tokens after them give
 * differences between neighbouring samples of the plane, either directly or as references to
 * earlier differences, and a running sum turns these into samples.
 */
#include "codecs/engine/lz_planes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "tests/codecs/engine/plane_test_support.h"
#include "tools/testkit/plane_encoders.h"

namespace quarvel {
namespace {

using namespace plane_tests;
using testkit::forged_lz_plane;
using testkit::lz_plane;

// The consumed count is empty when the stream is declined; pixel_bytes is the size of the whole
// pixel array, row fill bytes included.
Decoded decode(const ByteVector& stream, std::size_t pixel_bytes, std::uint32_t bytes_per_pixel) {
  return decode_with(decode_lz_planes, stream, pixel_bytes, bytes_per_pixel);
}

// 05 and 03 are literal differences. 01 03 02 is a reference: code 3 lies above E, so the distance
// is 3 - 1 = 2, and 2 differences (05, 03) are copied. 01 01 is a literal 1, and 01 02 04 copies
// that 1 from distance 1 four times. FE is a literal again. That makes 2 + 2 + 1 + 4 + 1 = 10
// samples.
TEST(LzWorkedExample, EightBitRowOfTen) {
  const ByteVector stream = {0x01, 0x10, 0x00, 0x00, 0x00,  // E = 0x01, L = 16
                             0x05, 0x03, 0x01, 0x03, 0x02, 0x01, 0x01,
                             0x01, 0x02, 0x04, 0xFE, 0x33, 0x44};  // the palette would start here
  const Decoded result = decode(stream, 12, 1);
  // 5 header bytes and 11 token bytes; the two bytes behind them must not be counted.
  EXPECT_EQ(result.consumed, 16u);
  // The sums wrap at 256: 0x15 + 0xFE gives 0x13. The last two bytes fill the row of ten up to 12
  // and stay zero, as no token reaches them.
  EXPECT_EQ(result.pixels,
            (ByteVector{0x05, 0x08, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x13, 0x00, 0x00}));
}

// A code below E is the distance itself and a code above E is the distance plus one, because a
// code equal to E means a literal E. Distance 0 names the position being written, which still
// holds zero, so the sample before it is repeated: with E = 0, the tokens 05 00 01 03 give four
// samples of 05.
class LzEdgeCaseTest : public testing::TestWithParam<PlaneCase> {};

// Consumed is compared as well because the next plane starts where this one ends: a length below 5
// still takes 5 bytes, and a token begun before the end of L is read to its last byte.
TEST_P(LzEdgeCaseTest, DecodesExactly) {
  const PlaneCase& c = GetParam();
  const Decoded result = decode(c.stream, c.pixel_bytes, c.bytes_per_pixel);
  EXPECT_EQ(result.consumed, c.expected_consumed);
  EXPECT_EQ(result.pixels, c.expected_pixels);
}

// Token bytes are written out here rather than through the builders, since
// the coding itself is what these cases pin down.
INSTANTIATE_TEST_SUITE_P(
    Streams, LzEdgeCaseTest,
    testing::Values(
        PlaneCase{"Length5IsAnEmptyPlane", 1, 4, lz_plane(0x00, {}), repeated(4, 0), 5},
        // The next plane's header right after a short length is not taken for tokens.
        PlaneCase{"LengthBelow5IsAnEmptyPlaneOf5Bytes",
                  3,
                  6,
                  join({forged_lz_plane(0x00, 0, {}), forged_lz_plane(0x10, 4, {}),
                        lz_plane(0x00, {0x07})}),
                  {0, 0, 0x07, 0, 0, 0},
                  16},
        PlaneCase{"EscapeTwiceIsTheEscapeValue",
                  1,
                  4,
                  lz_plane(0x20, {0x20, 0x20, 0x01}),
                  {0x20, 0x21, 0, 0},
                  8},
        PlaneCase{"ReferenceOfNoSamplesTakes3Bytes",
                  1,
                  4,
                  lz_plane(0x80, {0x05, 0x80, 0x01, 0x00, 0x07}),
                  {0x05, 0x0C, 0, 0},
                  10},
        PlaneCase{"EscapeZeroCode01IsDistanceZero",
                  1,
                  4,
                  lz_plane(0x00, {0x05, 0x00, 0x01, 0x03}),
                  {0x05, 0x05, 0x05, 0x05},
                  9},
        PlaneCase{"EscapeZeroCode02IsDistanceOne",
                  1,
                  5,
                  lz_plane(0x00, {0x05, 0x02, 0x00, 0x02, 0x03}),
                  {0x05, 0x07, 0x09, 0x0B, 0x0D},
                  10},
        // E = 3: code 4 is distance 3, code 2 distance 2.
        PlaneCase{"CodesAroundTheEscape",
                  1,
                  5,
                  lz_plane(0x03, {0x0A, 0x0B, 0x0C, 0x03, 0x04, 0x01, 0x03, 0x02, 0x01}),
                  {0x0A, 0x15, 0x21, 0x2B, 0x37},
                  14},
        // 254 samples written, then code 0xFF: distance 254 reaches sample 0.
        PlaneCase{"LongestDistanceReachesTheFirstSample", 1, 256,
                  lz_plane(0x00, {0x01, 0x00, 0x01, 0xFD, 0x00, 0xFF, 0x02}),
                  join({repeated(254, 0x01), {0x02, 0x02}}), 12},
        // Width 3, height 2: stride 4; the fill byte and the next row are in the sum.
        PlaneCase{"RunningSumRunsThroughRowFillBytes",
                  1,
                  8,
                  lz_plane(0x00, repeated(8, 0x01)),
                  {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08},
                  13},
        PlaneCase{"RunningSumStopsAtTheLastSampleWritten",
                  1,
                  8,
                  lz_plane(0x00, repeated(3, 0x01)),
                  {0x01, 0x02, 0x03, 0, 0, 0, 0, 0},
                  8},
        PlaneCase{"PlanesHaveTheirOwnEscapeAndSum",
                  3,
                  12,
                  join({lz_plane(0x00, {0x10, 0x01, 0x01, 0x01}),
                        lz_plane(0x01, {0x01, 0x01, 0x01, 0x02, 0x02, 0x7F}),
                        lz_plane(0xFF, {0xFF, 0xFF, 0x01, 0xFF, 0x01, 0x01, 0xFF, 0x00, 0x01})}),
                  {0x10, 0x01, 0xFF, 0x11, 0x02, 0x00, 0x12, 0x03, 0x01, 0x13, 0x82, 0x01},
                  34},
        // L covers less than the last token, which is read whole; the next
        // plane starts right after it.
        PlaneCase{
            "TokensCrossingThePlaneEnd",
            3,
            6,
            join({forged_lz_plane(0x07, 6, {0x07, 0x07}),
                  forged_lz_plane(0x09, 7, {0x01, 0x09, 0x01, 0x01}), lz_plane(0x00, {0x05})}),
            {0x07, 0x01, 0x05, 0x00, 0x02, 0x00},
            22},
        PlaneCase{"StreamFillingThePixelArrayExactly",
                  4,
                  8,
                  join({lz_plane(0x00, {0x01, 0x00, 0x02, 0x01}), lz_plane(0x00, {0x02, 0x01}),
                        lz_plane(0x03, {0x03, 0x03, 0x03, 0x03}),
                        lz_plane(0x00, {0x04, 0x00, 0x01, 0x01})}),
                  {0x01, 0x02, 0x03, 0x04, 0x02, 0x03, 0x06, 0x04},
                  34},
        PlaneCase{"EmptyReferenceWithoutPixels", 1, 0, lz_plane(0x00, {0x00, 0x01, 0x00}), {}, 8}),
    case_name<PlaneCase>);

class LzMalformedTest : public testing::TestWithParam<MalformedPlaneCase> {};

TEST_P(LzMalformedTest, IsDeclined) {
  const MalformedPlaneCase& c = GetParam();
  // Only the refusal is checked; what the pixels hold after it is left open.
  EXPECT_EQ(decode(c.stream, c.pixel_bytes, c.bytes_per_pixel).consumed, std::nullopt);
}

// Several cases sit right at a limit. With E = 0, code 2 is distance 1, which is refused at the
// first sample even for a count of 0, while distance 0 with that count is accepted above. Four
// planes in 7 pixel bytes leave the last plane only position 3, so its second sample, at 7, is
// refused. Two bytes per pixel are refused although both planes are well formed.
INSTANTIATE_TEST_SUITE_P(
    Streams, LzMalformedTest,
    testing::Values(
        MalformedPlaneCase{"NoSource", 1, 4, {}},
        MalformedPlaneCase{"ShortPlaneHeader", 1, 4, {0x00, 0x05, 0x00, 0x00}},
        MalformedPlaneCase{"MissingLaterPlane", 3, 6,
                           join({lz_plane(0x00, {}), lz_plane(0x00, {})})},
        MalformedPlaneCase{"PlaneLongerThanTheSource", 1, 4,
                           forged_lz_plane(0x00, 10, {0x01, 0x02})},
        MalformedPlaneCase{"EscapeAtTheEndOfTheSource", 1, 4, forged_lz_plane(0x07, 6, {0x07})},
        MalformedPlaneCase{"ReferenceCountPastTheSource", 1, 4,
                           forged_lz_plane(0x07, 7, {0x05, 0x07, 0x01})},
        MalformedPlaneCase{"LiteralPastThePixels", 1, 2, lz_plane(0x00, {0x01, 0x02, 0x03})},
        MalformedPlaneCase{"EscapedLiteralPastThePixels", 1, 1, lz_plane(0x20, {0x01, 0x20, 0x20})},
        MalformedPlaneCase{"ReferencePastThePixels", 1, 4,
                           lz_plane(0x00, {0x01, 0x00, 0x02, 0x04})},
        MalformedPlaneCase{"DistanceZeroPastThePixels", 1, 4, lz_plane(0x00, {0x00, 0x01, 0x05})},
        MalformedPlaneCase{"LastPlanePastItsPositions", 4, 7,
                           join({lz_plane(0x00, {}), lz_plane(0x00, {}), lz_plane(0x00, {}),
                                 lz_plane(0x00, {0x01, 0x02})})},
        MalformedPlaneCase{"DistanceBeforeTheFirstSample", 1, 8,
                           lz_plane(0x00, {0x01, 0x02, 0x00, 0x04, 0x01})},
        MalformedPlaneCase{"DistanceBeforeTheFirstSampleOfALaterPlane", 3, 12,
                           join({lz_plane(0x00, {}), lz_plane(0x00, {0x05, 0x00, 0x03, 0x01}),
                                 lz_plane(0x00, {})})},
        MalformedPlaneCase{"EmptyReferenceBeforeTheFirstSample", 1, 4,
                           lz_plane(0x00, {0x00, 0x02, 0x00})},
        MalformedPlaneCase{"TwoBytesPerPixel", 2, 4,
                           join({lz_plane(0x00, {}), lz_plane(0x00, {})})}),
    case_name<MalformedPlaneCase>);

}  // namespace
}  // namespace quarvel
