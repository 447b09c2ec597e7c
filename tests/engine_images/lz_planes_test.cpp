/*
 * Checks decode_lz_planes, which unpacks one plane of samples for each byte of a pixel and returns
 * how many source bytes it used, or nothing when it declines the stream. Streams written by hand
 * or made with the testkit go through decode(), which hands back that count and the pixel array. A
 * worked example shows the token coding, one table fixes the exact result of edge cases, another
 * lists streams that must be declined, and a round trip sets the decoder against the testkit
 * encoder. The tests share no state.
 */
#include "engine_images/lz_planes.h"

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
using testkit::forged_lz_plane;
using testkit::lz_plane;

ByteVector repeated(std::size_t count, std::uint8_t value) {
  // The parentheses pick the constructor that makes count copies; braces would ask for a list of
  // two elements.
  return ByteVector(count, value);
}

// Planes follow each other without gap or alignment, so a stream is simply its planes end to end.
ByteVector join(std::initializer_list<ByteVector> parts) {
  ByteWriter writer;
  for (const ByteVector& part : parts) writer.bytes(part);
  return writer.take();
}

// The source and the pixel array are exactly as large as the case says, so a
// sanitizer build catches any access outside them.
struct Decoded {
  // Empty when the stream was declined. Otherwise it is also the offset of whatever follows the
  // planes, such as a palette.
  std::optional<std::size_t> consumed;
  ByteVector pixels;
};

Decoded decode(const ByteVector& stream, std::size_t pixel_bytes, std::uint32_t bytes_per_pixel) {
  // A vector grown by appending may have spare room behind its last byte, where a read past the
  // end would go unnoticed. A copy is normally allocated at its exact size.
  const ByteVector source(stream);
  // Expected pixels count on this zero fill: positions that no sample reaches must still be 0
  // afterwards.
  Decoded result{std::nullopt, ByteVector(pixel_bytes, 0)};
  result.consumed = decode_lz_planes(source, result.pixels, bytes_per_pixel);
  return result;
}

template <typename Case>
std::string case_name(const testing::TestParamInfo<Case>& param) {
  // GoogleTest builds the test name from this, so names must be unique within a suite and hold
  // only letters, digits and underscores.
  return param.param.name;
}

// A byte other than E is a delta, E twice is the delta E, and E, code, count copies earlier
// deltas. Codes skip E, so a code above it means a distance one smaller. Here 01 03 02 is distance
// 2 and repeats 05 03, 01 01 is a delta of 1, and 01 02 04 is distance 1 and repeats that 1 four
// times. The deltas 05 03 05 03 01 01 01 01 01 FE are then summed.
TEST(LzWorkedExample, EightBitRowOfTen) {
  const ByteVector stream = {0x01, 0x10, 0x00, 0x00, 0x00,  // E = 0x01, L = 16
                             0x05, 0x03, 0x01, 0x03, 0x02, 0x01, 0x01,
                             0x01, 0x02, 0x04, 0xFE, 0x33, 0x44};  // the palette would start here
  const Decoded result = decode(stream, 12, 1);
  // L includes its own 5 header bytes: 5 + 11 token bytes make 16. An empty optional equals no
  // number, so a declined stream fails here as well.
  EXPECT_EQ(result.consumed, 16u);
  // Sums wrap at 256, so the delta 0xFE takes 0x15 down to 0x13. The ten samples leave two fill
  // bytes, into which the sum is not carried.
  EXPECT_EQ(result.pixels,
            (ByteVector{0x05, 0x08, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x13, 0x00, 0x00}));
}

struct LzCase {
  std::string name;
  // Also the number of planes the stream must hold. Sample k of plane p lands at p + k *
  // bytes_per_pixel.
  std::uint32_t bytes_per_pixel;
  std::size_t pixel_bytes;
  ByteVector stream;
  // Must have pixel_bytes elements, since whole vectors are compared, untouched zeros included.
  ByteVector expected_pixels;
  // Counts the bytes really read, which can exceed the lengths in the headers:
  // TokensCrossingThePlaneEnd declares 6 + 7 + 6 but takes 7 + 9 + 6 = 22.
  std::size_t expected_consumed;
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of LzCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const LzCase& c, std::ostream* os) {
  *os << c.name;
}

class LzEdgeCaseTest : public testing::TestWithParam<LzCase> {};

// Distance 0 points at the sample being written, whose delta counts as 0, so it repeats the
// previous value: with E = 0, 05 00 01 03 gives four times 05. In PlanesHaveTheirOwnEscapeAndSum
// the second plane has the deltas 01 01 01 7F, which sum to 01 02 03 82 and land at offsets 1, 4,
// 7 and 10.
TEST_P(LzEdgeCaseTest, DecodesExactly) {
  const LzCase& c = GetParam();
  const Decoded result = decode(c.stream, c.pixel_bytes, c.bytes_per_pixel);
  EXPECT_EQ(result.consumed, c.expected_consumed);
  EXPECT_EQ(result.pixels, c.expected_pixels);
}

// Token bytes are written out here rather than through the builders, since
// the coding itself is what these cases pin down.
INSTANTIATE_TEST_SUITE_P(
    Streams, LzEdgeCaseTest,
    testing::Values(
        LzCase{"Length5IsAnEmptyPlane", 1, 4, lz_plane(0x00, {}), repeated(4, 0), 5},
        // The next plane's header right after a short length is not taken for tokens.
        LzCase{"LengthBelow5IsAnEmptyPlaneOf5Bytes",
               3,
               6,
               join({forged_lz_plane(0x00, 0, {}), forged_lz_plane(0x10, 4, {}),
                     lz_plane(0x00, {0x07})}),
               {0, 0, 0x07, 0, 0, 0},
               16},
        LzCase{"EscapeTwiceIsTheEscapeValue",
               1,
               4,
               lz_plane(0x20, {0x20, 0x20, 0x01}),
               {0x20, 0x21, 0, 0},
               8},
        LzCase{"ReferenceOfNoSamplesTakes3Bytes",
               1,
               4,
               lz_plane(0x80, {0x05, 0x80, 0x01, 0x00, 0x07}),
               {0x05, 0x0C, 0, 0},
               10},
        LzCase{"EscapeZeroCode01IsDistanceZero",
               1,
               4,
               lz_plane(0x00, {0x05, 0x00, 0x01, 0x03}),
               {0x05, 0x05, 0x05, 0x05},
               9},
        LzCase{"EscapeZeroCode02IsDistanceOne",
               1,
               5,
               lz_plane(0x00, {0x05, 0x02, 0x00, 0x02, 0x03}),
               {0x05, 0x07, 0x09, 0x0B, 0x0D},
               10},
        // E = 3: code 4 is distance 3, code 2 distance 2.
        LzCase{"CodesAroundTheEscape",
               1,
               5,
               lz_plane(0x03, {0x0A, 0x0B, 0x0C, 0x03, 0x04, 0x01, 0x03, 0x02, 0x01}),
               {0x0A, 0x15, 0x21, 0x2B, 0x37},
               14},
        // 254 samples written, then code 0xFF: distance 254 reaches sample 0.
        LzCase{"LongestDistanceReachesTheFirstSample", 1, 256,
               lz_plane(0x00, {0x01, 0x00, 0x01, 0xFD, 0x00, 0xFF, 0x02}),
               join({repeated(254, 0x01), {0x02, 0x02}}), 12},
        // Width 3, height 2: stride 4; the fill byte and the next row are in the sum.
        LzCase{"RunningSumRunsThroughRowFillBytes",
               1,
               8,
               lz_plane(0x00, repeated(8, 0x01)),
               {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08},
               13},
        LzCase{"RunningSumStopsAtTheLastSampleWritten",
               1,
               8,
               lz_plane(0x00, repeated(3, 0x01)),
               {0x01, 0x02, 0x03, 0, 0, 0, 0, 0},
               8},
        LzCase{"PlanesHaveTheirOwnEscapeAndSum",
               3,
               12,
               join({lz_plane(0x00, {0x10, 0x01, 0x01, 0x01}),
                     lz_plane(0x01, {0x01, 0x01, 0x01, 0x02, 0x02, 0x7F}),
                     lz_plane(0xFF, {0xFF, 0xFF, 0x01, 0xFF, 0x01, 0x01, 0xFF, 0x00, 0x01})}),
               {0x10, 0x01, 0xFF, 0x11, 0x02, 0x00, 0x12, 0x03, 0x01, 0x13, 0x82, 0x01},
               34},
        // L covers less than the last token, which is read whole; the next
        // plane starts right after it.
        LzCase{"TokensCrossingThePlaneEnd",
               3,
               6,
               join({forged_lz_plane(0x07, 6, {0x07, 0x07}),
                     forged_lz_plane(0x09, 7, {0x01, 0x09, 0x01, 0x01}), lz_plane(0x00, {0x05})}),
               {0x07, 0x01, 0x05, 0x00, 0x02, 0x00},
               22},
        LzCase{"StreamFillingThePixelArrayExactly",
               4,
               8,
               join({lz_plane(0x00, {0x01, 0x00, 0x02, 0x01}), lz_plane(0x00, {0x02, 0x01}),
                     lz_plane(0x03, {0x03, 0x03, 0x03, 0x03}),
                     lz_plane(0x00, {0x04, 0x00, 0x01, 0x01})}),
               {0x01, 0x02, 0x03, 0x04, 0x02, 0x03, 0x06, 0x04},
               34},
        LzCase{"EmptyReferenceWithoutPixels", 1, 0, lz_plane(0x00, {0x00, 0x01, 0x00}), {}, 8}),
    case_name<LzCase>);

struct MalformedLzCase {
  std::string name;
  std::uint32_t bytes_per_pixel;
  std::size_t pixel_bytes;
  ByteVector stream;
};

void PrintTo(const MalformedLzCase& c, std::ostream* os) {
  *os << c.name;
}

class LzMalformedTest : public testing::TestWithParam<MalformedLzCase> {};

TEST_P(LzMalformedTest, IsDeclined) {
  const MalformedLzCase& c = GetParam();
  // Only the refusal is checked; what the pixel array holds after it is left open.
  EXPECT_EQ(decode(c.stream, c.pixel_bytes, c.bytes_per_pixel).consumed, std::nullopt);
}

// With 7 bytes at 4 per pixel the last plane owns offset 3 alone, as its second sample would land
// at 7. In DistanceBeforeTheFirstSample code 4 is distance 3 with two samples written. A distance
// is checked even when the count is 0: distance 1 at the first sample is declined, while the table
// above accepts distance 0 there.
INSTANTIATE_TEST_SUITE_P(
    Streams, LzMalformedTest,
    testing::Values(
        MalformedLzCase{"NoSource", 1, 4, {}},
        MalformedLzCase{"ShortPlaneHeader", 1, 4, {0x00, 0x05, 0x00, 0x00}},
        MalformedLzCase{"MissingLaterPlane", 3, 6, join({lz_plane(0x00, {}), lz_plane(0x00, {})})},
        MalformedLzCase{"PlaneLongerThanTheSource", 1, 4, forged_lz_plane(0x00, 10, {0x01, 0x02})},
        MalformedLzCase{"EscapeAtTheEndOfTheSource", 1, 4, forged_lz_plane(0x07, 6, {0x07})},
        MalformedLzCase{"ReferenceCountPastTheSource", 1, 4,
                        forged_lz_plane(0x07, 7, {0x05, 0x07, 0x01})},
        MalformedLzCase{"LiteralPastThePixels", 1, 2, lz_plane(0x00, {0x01, 0x02, 0x03})},
        MalformedLzCase{"EscapedLiteralPastThePixels", 1, 1, lz_plane(0x20, {0x01, 0x20, 0x20})},
        MalformedLzCase{"ReferencePastThePixels", 1, 4, lz_plane(0x00, {0x01, 0x00, 0x02, 0x04})},
        MalformedLzCase{"DistanceZeroPastThePixels", 1, 4, lz_plane(0x00, {0x00, 0x01, 0x05})},
        MalformedLzCase{"LastPlanePastItsPositions", 4, 7,
                        join({lz_plane(0x00, {}), lz_plane(0x00, {}), lz_plane(0x00, {}),
                              lz_plane(0x00, {0x01, 0x02})})},
        MalformedLzCase{"DistanceBeforeTheFirstSample", 1, 8,
                        lz_plane(0x00, {0x01, 0x02, 0x00, 0x04, 0x01})},
        MalformedLzCase{"DistanceBeforeTheFirstSampleOfALaterPlane", 3, 12,
                        join({lz_plane(0x00, {}), lz_plane(0x00, {0x05, 0x00, 0x03, 0x01}),
                              lz_plane(0x00, {})})},
        MalformedLzCase{"EmptyReferenceBeforeTheFirstSample", 1, 4,
                        lz_plane(0x00, {0x00, 0x02, 0x00})},
        MalformedLzCase{"TwoBytesPerPixel", 2, 4, join({lz_plane(0x00, {}), lz_plane(0x00, {})})}),
    case_name<MalformedLzCase>);

using RoundTripParam = std::tuple<std::uint32_t, std::uint16_t, std::uint16_t>;

std::string image_name(const testing::TestParamInfo<RoundTripParam>& param) {
  const auto [bytes_per_pixel, width, height] = param.param;
  // For example 24bit_203x37.
  return std::to_string(bytes_per_pixel * 8) + "bit_" + std::to_string(width) + "x" +
         std::to_string(height);
}

class LzRoundTripTest : public testing::TestWithParam<RoundTripParam> {};

TEST_P(LzRoundTripTest, ReproducesThePixelsAndConsumesTheWholeStream) {
  const auto [bytes_per_pixel, width, height] = GetParam();
  // Planes cover whole padded rows: 203 pixels of 3 bytes take 609, padded to 612, and 37 rows
  // make 22644. The stride is dereferenced unchecked, so the sizes listed below must have one. A
  // width or height of 0 gives an empty array, whose stream still needs a header for each plane.
  const std::size_t size =
      static_cast<std::size_t>(*padded_stride(width, bytes_per_pixel) * height);
  for (const auto pattern : {testkit::PixelPattern::random, testkit::PixelPattern::runs,
                             testkit::PixelPattern::gradient, testkit::PixelPattern::periodic}) {
    // The four patterns share one test name, so the trace tells which of them failed.
    SCOPED_TRACE(testkit::pixel_pattern_name(pattern));
    const ByteVector pixels = testkit::make_pixels(pattern, size, width * 31u + height);
    const ByteVector stream = testkit::encode_lz_planes(pixels, bytes_per_pixel);
    // An 8-bit image's palette follows the planes.
    const Decoded result = decode(join({stream, repeated(16, 0xEE)}), size, bytes_per_pixel);
    // The 16 bytes appended to the source give this check its force: a decoder that ran on to the
    // end of the source would report 16 more.
    EXPECT_EQ(result.consumed, stream.size());
    EXPECT_EQ(result.pixels, pixels);
  }
}

// Widths 1 to 4 give every amount of row fill at 1 and 3 bytes per pixel.
INSTANTIATE_TEST_SUITE_P(Images, LzRoundTripTest,
                         testing::Combine(testing::Values(1u, 3u, 4u),
                                          testing::Values<std::uint16_t>(0, 1, 2, 3, 4, 203),
                                          testing::Values<std::uint16_t>(0, 1, 37)),
                         image_name);

}  // namespace
}  // namespace quarvel
