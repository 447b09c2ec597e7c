/*
 * Checks the limits of bmp_file_size and the header bytes made by encode_bmp_headers. A table of
 * sizes on both sides of each limit covers the first; the second is compared with the header of a
 * file from the test kit's own builder, then tried on both sides of the 4 GiB limit.
 */
#include "codecs/picture/bmp_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "tools/testkit/bmp_file.h"

namespace quarvel {
namespace {

constexpr std::uint64_t k4G = std::uint64_t{1} << 32;
// BMP stores width and height as signed 32-bit numbers, so one more would read back as negative.
constexpr std::uint64_t kMaxSigned = 0x7FFFFFFF;

struct FileSizeCase {
  const char* label;
  // pixel_bytes is given separately from the dimensions, so a 1 x 1 row can still test a file near
  // 4 GiB.
  std::uint64_t width, height, bytes_per_pixel, colour_table_size, pixel_bytes;
  std::optional<std::uint32_t> size;
};

// Failing rows print their label.
void PrintTo(const FileSizeCase& row, std::ostream* out) {
  *out << row.label;
}

class BmpFileSizeTest : public testing::TestWithParam<FileSizeCase> {};

TEST_P(BmpFileSizeTest, StaysInsideTheFormatsFields) {
  const FileSizeCase& c = GetParam();
  EXPECT_EQ(bmp_file_size(c.width, c.height, c.bytes_per_pixel, c.colour_table_size, c.pixel_bytes),
            c.size);
}

// The size is 54 header bytes plus table plus pixels: 54 + 1024 + 8 = 1086. In SumWouldWrap a
// plain 64-bit sum would come round to 1077 and look valid. Bit counts are bytes times 8 in a
// 16-bit field: 8191 gives 65528, 8192 gives 65536.
INSTANTIATE_TEST_SUITE_P(
    Limits, BmpFileSizeTest,
    testing::Values(FileSizeCase{"Headers", 0, 0, 3, 0, 0, 54},
                    FileSizeCase{"TableAndPixels", 3, 2, 1, 1024, 8, 1086},
                    FileSizeCase{"LargestFile", 1, 1, 3, 0, k4G - 55, 0xFFFFFFFF},
                    FileSizeCase{"FileReaches4G", 1, 1, 3, 0, k4G - 54, std::nullopt},
                    FileSizeCase{"TableTipsItOver", 1, 1, 1, 1024, k4G - 1078, std::nullopt},
                    FileSizeCase{"SumWouldWrap", 1, 1, 1, 1024, ~std::uint64_t{0}, std::nullopt},
                    FileSizeCase{"LargestWidth", kMaxSigned, 0, 3, 0, 0, 54},
                    FileSizeCase{"WidthNegativeInFile", kMaxSigned + 1, 0, 3, 0, 0, std::nullopt},
                    FileSizeCase{"HeightNegativeInFile", 0, kMaxSigned + 1, 3, 0, 0, std::nullopt},
                    FileSizeCase{"LargestBitCount", 0, 0, 8191, 0, 0, 54},
                    FileSizeCase{"BitCountBeyond16Bits", 0, 0, 8192, 0, 0, std::nullopt}),
    [](const testing::TestParamInfo<FileSizeCase>& row) { return row.param.label; });

TEST(EncodeBmpHeadersTest, FillsEveryFieldTheFileBuilderDoes) {
  BmpHeaderValues values;
  // Every byte of the width differs, so a swapped or shifted byte shows in the comparison.
  values.width = 0x01020304;
  values.height = 0x00050607;
  values.bytes_per_pixel = 1;
  values.colour_table_size = 64;
  values.colours_used = 16;
  values.pixel_bytes = 0x1000;
  std::optional<BmpHeaders> headers = encode_bmp_headers(values);
  ASSERT_TRUE(headers);

  testkit::BmpFile file;
  file.width = 0x01020304;
  file.height = 0x00050607;
  file.bit_count = 8;
  file.colours_used = 16;
  // 16 colours of 4 bytes each, matching colour_table_size above.
  file.colour_table.assign(64, 0);
  file.pixels.assign(0x1000, 0);
  const testkit::ByteVector expected = testkit::bmp_file(file);
  EXPECT_EQ(std::vector<std::uint8_t>(headers->begin(), headers->end()),
            std::vector<std::uint8_t>(expected.begin(), expected.begin() + 54));
}

TEST(EncodeBmpHeadersTest, RefusesWhatTheFileSizeRefuses) {
  BmpHeaderValues values;
  values.width = 1;
  values.height = 1;
  values.bytes_per_pixel = 3;
  // 54 header bytes bring this to exactly 2^32, one more than a 32-bit size field holds.
  values.pixel_bytes = k4G - 54;
  EXPECT_FALSE(encode_bmp_headers(values));
  values.pixel_bytes = k4G - 55;
  EXPECT_TRUE(encode_bmp_headers(values));
}

}  // namespace
}  // namespace quarvel
