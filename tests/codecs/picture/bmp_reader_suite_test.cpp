// The reader on a third-party BMP test suite, judged by what is committed for
// each file in bmpsuite_expected.tsv: accepted with its size and depth, or
// refused with its message. Its pixels are checked against an independent
// decoder by tests/programs/bmpcopy/check_bmpcopy_with_pil.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "codecs/picture/bmp_reader.h"
#include "tests/support_lib/bmpsuite.h"
#include "tests/support_lib/temp_dir.h"

namespace quarvel {
namespace {

using testing_support::BmpsuiteExpectation;

TEST(BmpsuiteExpectations, NameEveryFileOfTheSuiteAndNoOther) {
  if (!testing_support::bmpsuite_present()) {
    GTEST_SKIP() << "the BMP suite is not at " << testing_support::bmpsuite_directory();
  }
  std::vector<std::string> expected;
  for (const BmpsuiteExpectation& row : testing_support::bmpsuite_expectations()) {
    expected.push_back(row.file);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(testing_support::bmpsuite_files_on_disk(), expected);
}

class BmpReaderOnBmpsuite : public testing::TestWithParam<BmpsuiteExpectation> {};

TEST_P(BmpReaderOnBmpsuite, DeliversOrRefusesAsExpected) {
  const BmpsuiteExpectation& row = GetParam();
  if (!testing_support::bmpsuite_present()) {
    GTEST_SKIP() << "the BMP suite is not at " << testing_support::bmpsuite_directory();
  }
  const testing_support::ByteVector bytes =
      testing_support::read_file(testing_support::bmpsuite_path(row));
  ASSERT_FALSE(bytes.empty()) << "cannot read " << row.file;

  for (std::uint32_t flags : {0u, READ_EXPAND_8BIT}) {
    SCOPED_TRACE(flags == 0 ? "flags 0" : "READ_EXPAND_8BIT");
    ImageRead image;
    std::uint32_t palette_count = 0;
    std::array<std::uint32_t, 256> palette{};
    const BmpDecodeResult result = decode_bmp(bytes, flags, image, &palette_count, palette.data());
    if (!row.accepted) {
      EXPECT_EQ(bmp_problem_text(result), row.refusal);
      EXPECT_EQ(image.pixels, nullptr);
      continue;
    }
    ASSERT_TRUE(result.ok()) << bmp_problem_text(result);
    const bool expanded = row.bits == 8 && flags == READ_EXPAND_8BIT;
    const std::uint32_t bytes_per_pixel = expanded ? 3 : row.bits / 8;
    EXPECT_EQ(image.width, row.width);
    EXPECT_EQ(image.height, row.height);
    EXPECT_EQ(image.bytes_per_pixel, bytes_per_pixel);
    // Rows come filled up to a multiple of 4 bytes, expanded ones without fill.
    const std::uint32_t row_bytes = row.width * bytes_per_pixel;
    EXPECT_EQ(image.stride, expanded ? row_bytes : (row_bytes + 3) / 4 * 4);
    EXPECT_EQ(image.length, image.stride * row.height);
    EXPECT_NE(image.pixels, nullptr);
    EXPECT_EQ(palette_count, expanded ? 0 : row.colours);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BmpReaderOnBmpsuite,
                         testing::ValuesIn(testing_support::bmpsuite_expectations()),
                         [](const testing::TestParamInfo<BmpsuiteExpectation>& row) {
                           return testing_support::test_name_of(row.param);
                         });

}  // namespace
}  // namespace quarvel
