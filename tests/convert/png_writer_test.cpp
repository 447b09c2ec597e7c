// What the PNG writer makes of the images it is handed beyond the converters'
// own (every pixel type and method is opened by PIL in
// tests/extract/check_png_extraction.py).
#include "convert/png_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "codecs/picture/png_encoder.h"
#include "codecs/picture/png_reader.h"
#include "tests/support_lib/memory_output.h"

namespace quarvel {
namespace {

using ByteVector = std::vector<std::uint8_t>;
using Rgba = std::array<std::uint8_t, 4>;

std::optional<ByteVector> encoded(const ByteVector& pixels, std::uint32_t width,
                                  std::uint32_t height, std::uint32_t bytes_per_pixel,
                                  std::uint32_t palette_count, const std::uint32_t* palette) {
  ByteVector file = {1, 2, 3};  // replaced
  if (!encode_png(pixels, width, height, bytes_per_pixel, palette_count, palette, 6, file)) {
    EXPECT_TRUE(file.empty());
    return std::nullopt;
  }
  return file;
}

PictureFile read_back(const std::optional<ByteVector>& file) {
  EXPECT_TRUE(file);
  if (!file) return {};
  PictureRead read = decode_png(*file);
  EXPECT_TRUE(read.picture) << read.problem;
  return read.picture ? std::move(*read.picture) : PictureFile{};
}

TEST(PngWriter, RowsGoTopFirstWithoutTheirFillBytes) {
  // 3 x 2, 3 bytes a pixel: rows of 9 bytes padded to 12, bottom row first.
  const ByteVector pixels = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0xEE, 0xEE, 0xEE,
                             11, 12, 13, 14, 15, 16, 17, 18, 19, 0xEE, 0xEE, 0xEE};
  const PictureFile picture = read_back(encoded(pixels, 3, 2, 3, 0, nullptr));
  EXPECT_EQ(picture.rgba, (ByteVector{13, 12, 11, 255, 16, 15, 14, 255, 19, 18, 17, 255,  //
                                      3,  2,  1,  255, 6,  5,  4,  255, 9,  8,  7,  255}));
  EXPECT_FALSE(picture.has_alpha);
}

// The fourth byte is alpha, except in an image that never uses it (0 in
// every pixel), which as alpha would show as empty: that one is RGB.
TEST(PngWriter, FourByteImagesAreRgbWhereTheFourthByteIsZeroEverywhere) {
  const PictureFile unused = read_back(encoded({1, 2, 3, 0, 4, 5, 6, 0}, 2, 1, 4, 0, nullptr));
  EXPECT_FALSE(unused.has_alpha);
  EXPECT_EQ(unused.rgba, (ByteVector{3, 2, 1, 255, 6, 5, 4, 255}));
  const PictureFile used = read_back(encoded({1, 2, 3, 0, 4, 5, 6, 9}, 2, 1, 4, 0, nullptr));
  EXPECT_TRUE(used.has_alpha);
  EXPECT_EQ(used.rgba, (ByteVector{3, 2, 1, 0, 6, 5, 4, 9}));
}

TEST(PngWriter, PaletteKeepsItsCountAndGrowsToTheIndicesUsed) {
  std::array<std::uint32_t, 256> palette{};
  for (std::uint32_t i = 0; i < 256; ++i) palette[i] = 0xAA000000u | (i << 16) | (i << 8) | 7;
  const ByteVector pixels = {0, 1, 1, 0};  // one row of 2 indices, padded to 4 bytes
  // 5 entries declared: 5 stored, the reserved byte dropped.
  PictureFile picture = read_back(encoded(pixels, 2, 1, 1, 5, palette.data()));
  ASSERT_EQ(picture.palette.size(), 5u);
  EXPECT_EQ(picture.palette[1], (Rgba{1, 1, 7, 255}));
  EXPECT_EQ(picture.indices, (ByteVector{0, 1}));
  // One entry declared, but a pixel uses entry 1.
  picture = read_back(encoded(pixels, 2, 1, 1, 1, palette.data()));
  EXPECT_EQ(picture.palette.size(), 2u);
  // No count: all 256; no palette: a grey ramp, as in a BMP.
  picture = read_back(encoded(pixels, 2, 1, 1, 0, nullptr));
  ASSERT_EQ(picture.palette.size(), 256u);
  EXPECT_EQ(picture.palette[200], (Rgba{200, 200, 200, 255}));
}

TEST(PngWriter, ImagesWithoutAPngFormGiveNothing) {
  const ByteVector pixels(64, 0);
  EXPECT_FALSE(encoded(pixels, 0, 3, 4, 0, nullptr));
  EXPECT_FALSE(encoded(pixels, 3, 0, 4, 0, nullptr));
  EXPECT_FALSE(encoded(pixels, 2, 2, 2, 0, nullptr));  // 16-bit pixels
  EXPECT_FALSE(encoded(pixels, 5, 4, 4, 0, nullptr));  // 80 bytes of rows in 64

  testing_support::MemoryOutput output;
  write_png(output, "flat.png", pixels, 0, 3, 4, 0, nullptr);
  EXPECT_TRUE(output.files.empty());
  EXPECT_EQ(output.skipped,
            (std::vector<std::string>{"flat.png: a picture without pixels has no PNG form"}));
}

}  // namespace
}  // namespace quarvel
