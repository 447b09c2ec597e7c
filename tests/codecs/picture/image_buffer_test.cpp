/*
 * Pins down what ImageBuffer::create hands out, what it turns away and what a move leaves behind.
 * One table of sizes gives the stride and length that must come back together with zeroed pixels
 * and palette. A second lists sizes for which create must return an empty optional because a BMP
 * file could not describe them. The last test moves a filled buffer and inspects both the new
 * owner and the old one.
 */
#include "codecs/picture/image_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <utility>

namespace quarvel {
namespace {

struct GeometryCase {
  // Also becomes the test name's suffix, so labels must be unique within their table and hold only
  // letters and digits.
  const char* label;
  std::uint32_t width, height, bytes_per_pixel;
  // Stride is the row's bytes rounded up to a multiple of 4, and length is stride times height: 5
  // * 3 = 15 becomes 16, and two rows make 32.
  std::uint32_t stride, length;
};

void PrintTo(const GeometryCase& row, std::ostream* out) {
  *out << row.label;
}

class ImageBufferGeometryTest : public testing::TestWithParam<GeometryCase> {};

TEST_P(ImageBufferGeometryTest, PadsRowsAndStartsAllZero) {
  const GeometryCase& c = GetParam();
  std::optional<ImageBuffer> image = ImageBuffer::create(c.width, c.height, c.bytes_per_pixel);
  // The checks below dereference the optional, so an empty one has to end the test here.
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, c.width);
  EXPECT_EQ(image->height, c.height);
  EXPECT_EQ(image->bytes_per_pixel, c.bytes_per_pixel);
  EXPECT_EQ(image->stride, c.stride);
  EXPECT_EQ(image->length, c.length);
  ASSERT_EQ(image->pixel_span().size(), c.length);
  // Fill bytes included: the writer stores them as they are.
  Bytes pixels = std::as_const(*image).pixel_span();
  EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(image->palette.begin(), image->palette.end(),
                          [](std::uint32_t entry) { return entry == 0; }));
  EXPECT_EQ(image->palette_count, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ImageBufferGeometryTest,
    testing::Values(
        GeometryCase{"ThreeBytePixelsOneFillByte", 5, 2, 3, 16, 32},  // bytes 15 and 31 fill
        GeometryCase{"IndicesOneFillByte", 3, 2, 1, 4, 8},
        GeometryCase{"IndicesThreeFillBytes", 1, 3, 1, 4, 12},  // three fill bytes a row
        GeometryCase{"FourBytePixelsNoFill", 7, 2, 4, 28, 56},  // no fill
        GeometryCase{"TwoBytePixelsTwoFillBytes", 3, 1, 2, 8, 8},
        GeometryCase{"ZeroWidth", 0, 3, 3, 0, 0}, GeometryCase{"ZeroHeight", 4, 0, 3, 12, 0},
        GeometryCase{"NoPixels", 0, 0, 1, 0, 0}),
    [](const testing::TestParamInfo<GeometryCase>& row) { return std::string(row.param.label); });

struct DeclineCase {
  const char* label;
  std::uint32_t width, height, bytes_per_pixel;
};

// Failing rows print their label.
void PrintTo(const DeclineCase& row, std::ostream* out) {
  *out << row.label;
}

class ImageBufferDeclineTest : public testing::TestWithParam<DeclineCase> {};

TEST_P(ImageBufferDeclineTest, DeclinesWhatNoBmpFileCanHold) {
  const DeclineCase& c = GetParam();
  EXPECT_FALSE(ImageBuffer::create(c.width, c.height, c.bytes_per_pixel));
}

// 0xFFFFFFFF rounded up to a multiple of 4 wraps to 0 in 32 bits. 0x4000 * 4 * 0x10000 is exactly
// 2^32, one past the largest 32-bit length, and 8192 bytes a pixel make 65536 bits, one past a
// 16-bit field.
INSTANTIATE_TEST_SUITE_P(
    Limits, ImageBufferDeclineTest,
    testing::Values(DeclineCase{"StrideRoundingWraps", 0xFFFFFFFF, 1, 1},
                    DeclineCase{"RowReaches4G", 0x40000000, 1, 4},
                    // The largest engine image: 16 GiB of pixels.
                    DeclineCase{"ArrayBeyond4G", 65535, 65535, 4},
                    DeclineCase{"ArrayIsExactly4G", 0x4000, 0x10000, 4},
                    // 2^32 - 1072 pixel bytes fit 32 bits, but not with a 1024-byte table.
                    DeclineCase{"ColourTableTipsFileOver", 0x40000000 - 268, 4, 1},
                    // Empty arrays, but the header fields cannot say so.
                    DeclineCase{"WidthNegativeInFile", 0x80000000, 0, 1},
                    DeclineCase{"HeightNegativeInFile", 0, 0x80000000, 1},
                    DeclineCase{"BitCountBeyond16Bits", 0, 1, 8192}),
    [](const testing::TestParamInfo<DeclineCase>& row) { return row.param.label; });

TEST(ImageBufferTest, MovedFromBufferIsAnEmptyImage) {
  std::optional<ImageBuffer> image = ImageBuffer::create(2, 2, 3);
  ASSERT_TRUE(image);
  image->palette_count = 5;
  // Taken before the move, so that equality below proves the array changed owner and was not
  // copied.
  const std::uint8_t* pixels = image->pixels.get();

  ImageBuffer moved(std::move(*image));
  EXPECT_EQ(moved.pixels.get(), pixels);
  EXPECT_EQ(moved.length, 16u);
  EXPECT_EQ(moved.palette_count, 5u);
  // The old numbers must go too, or the span would describe pixels this buffer no longer owns.
  EXPECT_EQ(image->length, 0u);
  EXPECT_EQ(image->stride, 0u);
  EXPECT_EQ(image->width, 0u);
  EXPECT_EQ(image->height, 0u);
  EXPECT_EQ(image->palette_count, 0u);
  EXPECT_TRUE(image->pixel_span().empty());
}

}  // namespace
}  // namespace quarvel
