// The reader on a third-party BMP test suite: every file whose header fields
// put it in the reader's scope is delivered with the size and depth those
// fields give; every other file is refused. Its pixels are checked against an
// independent decoder by tests/tools/check_bmpcopy_with_pil.py.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "image/bmp_reader.h"
#include "tests/support_lib/bmpsuite.h"
#include "tests/support_lib/temp_dir.h"

namespace quarvel {
namespace {

using testing_support::BmpsuiteFile;

class BmpReaderOnBmpsuite : public testing::TestWithParam<BmpsuiteFile> {};

TEST_P(BmpReaderOnBmpsuite, TakesWhatIsInScopeAndRefusesTheRest) {
  const BmpsuiteFile& file = GetParam();
  if (file.name.empty()) {
    GTEST_SKIP() << "the BMP suite is not at " << testing_support::bmpsuite_directory();
  }
  const testing_support::ByteVector bytes = testing_support::read_file(file.path);
  ASSERT_EQ(bytes.size(), file.file_size);

  for (std::uint32_t flags : {0u, READ_EXPAND_8BIT}) {
    SCOPED_TRACE(flags == 0 ? "flags 0" : "READ_EXPAND_8BIT");
    ImageRead image;
    std::uint32_t palette_count = 0;
    std::array<std::uint32_t, 256> palette{};
    const BmpDecodeResult result = decode_bmp(bytes, flags, image, &palette_count, palette.data());
    if (!testing_support::reader_takes(file)) {
      EXPECT_FALSE(result.ok()) << "delivered an image out of scope";
      EXPECT_EQ(image.pixels, nullptr);
      continue;
    }
    ASSERT_TRUE(result.ok()) << bmp_problem_text(result);
    const bool expanded = file.bit_count == 8 && flags == READ_EXPAND_8BIT;
    const auto width = static_cast<std::uint32_t>(std::llabs(file.width));
    const auto height = static_cast<std::uint32_t>(std::llabs(file.height));
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    EXPECT_EQ(image.bytes_per_pixel, expanded ? 3 : file.bit_count / 8);
    EXPECT_EQ(image.stride, expanded ? width * 3 : (width * (file.bit_count / 8) + 3) / 4 * 4);
    EXPECT_EQ(image.length, image.stride * height);
    if (file.bit_count == 8 && !expanded) {
      EXPECT_EQ(palette_count, *file.colours_used == 0 ? 256 : *file.colours_used);
    } else {
      EXPECT_EQ(palette_count, 0u) << "a palette delivered with no indices";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BmpReaderOnBmpsuite,
                         testing::ValuesIn(testing_support::bmpsuite_files()),
                         [](const testing::TestParamInfo<BmpsuiteFile>& row) {
                           return testing_support::test_name_of(row.param);
                         });

}  // namespace
}  // namespace quarvel
