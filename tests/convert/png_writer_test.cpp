// What the PNG writer makes of the images it is handed beyond the converters'
// own (every pixel type and method is opened by PIL in
// tests/extract/check_png_extraction.py).
#include "convert/png_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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
  if (!encode_png(pixels, width, height, bytes_per_pixel, palette_count, palette, file)) {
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

// The chunks of a file, by type.
std::vector<std::string> chunk_types(const ByteVector& file) {
  std::vector<std::string> types;
  for (std::size_t at = 8; at + 8 <= file.size();) {
    const std::size_t length = (std::size_t{file[at]} << 24) | (std::size_t{file[at + 1]} << 16) |
                               (std::size_t{file[at + 2]} << 8) | file[at + 3];
    types.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                       file.begin() + static_cast<std::ptrdiff_t>(at + 8));
    at += 12 + length;
  }
  return types;
}

// Images of many bands of rows, in every pixel size, whose rows pick each
// filter: the top third repeats one row of noise (up wins), the middle
// third is one value a row, a different one each row (sub wins), the rest
// is noise. Rows are 3 bytes longer than a multiple of 16 and padded. The
// file reads back exactly, in one data chunk, smaller than its pixels; 4
// bytes a pixel also with the fourth byte 0 everywhere (written as RGB).
TEST(PngWriter, ImagesOfManyBandsReadBackExactly) {
  const std::uint32_t width = 333;
  const std::uint32_t height = 900;
  for (const std::uint32_t kind : {1U, 3U, 4U, 0U}) {
    const std::uint32_t bytes_per_pixel = kind == 0 ? 4 : kind;
    const bool fourth_byte_unused = kind == 0;
    const std::size_t stride = (width * bytes_per_pixel + 3) / 4 * 4;
    ByteVector pixels(stride * height, 0xEE);
    std::uint32_t seed = 1;
    const auto next = [&] {
      return static_cast<std::uint8_t>((seed = seed * 1103515245U + 12345U) >> 23);
    };
    ByteVector top_row(width * bytes_per_pixel);
    for (std::uint8_t& byte : top_row) byte = next();
    for (std::uint32_t y = 0; y < height; ++y) {  // y from the top
      std::uint8_t* row = &pixels[(height - 1 - y) * stride];
      const std::uint8_t value = next();
      for (std::size_t i = 0; i < width * bytes_per_pixel; ++i) {
        row[i] = y < height / 3 ? top_row[i] : y < 2 * height / 3 ? value : next();
        if (fourth_byte_unused && i % 4 == 3) row[i] = 0;
      }
    }
    std::array<std::uint32_t, 256> palette{};
    for (std::uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x010203U;
    const std::optional<ByteVector> file =
        encoded(pixels, width, height, bytes_per_pixel, 256, palette.data());
    ASSERT_TRUE(file);
    EXPECT_EQ(chunk_types(*file), bytes_per_pixel == 1
                                      ? (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"})
                                      : (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_LT(file->size(), pixels.size() * 3 / 4) << bytes_per_pixel << " bytes per pixel";
    const PictureFile picture = read_back(file);
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* row = &pixels[(height - 1 - y) * stride];
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t* stored = row + x * bytes_per_pixel;
        const std::size_t at = std::size_t{y} * width + x;
        if (bytes_per_pixel == 1) {
          ASSERT_EQ(picture.indices[at], stored[0]) << "pixel " << x << ", " << y;
          continue;
        }
        const Rgba expected = {
            stored[2], stored[1], stored[0],
            bytes_per_pixel == 4 && !fourth_byte_unused ? stored[3] : std::uint8_t{255}};
        ASSERT_EQ((Rgba{picture.rgba[at * 4], picture.rgba[at * 4 + 1], picture.rgba[at * 4 + 2],
                        picture.rgba[at * 4 + 3]}),
                  expected)
            << bytes_per_pixel << " bytes per pixel, pixel " << x << ", " << y;
      }
    }
  }
}

// Every build writes the same bytes for the same image: the 32-bit Windows
// program has no vector code, the others have, and both must make the same
// choices. The checksums pin the files of one picture of each pixel size
// (with runs, gradients and noise, in several bands); a deliberate change to
// the encoder changes them.
TEST(PngWriter, FilesAreTheSameInEveryBuild) {
  const std::uint32_t width = 301;
  const std::uint32_t height = 700;
  std::array<std::uint32_t, 256> palette{};
  for (std::uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x030507U;
  const std::array<std::pair<std::uint32_t, std::uint32_t>, 3> expected = {
      {{1, 3004366091U}, {3, 3915031521U}, {4, 2941802570U}}};
  for (const auto& [bytes_per_pixel, checksum] : expected) {
    const std::size_t stride = (width * bytes_per_pixel + 3) / 4 * 4;
    ByteVector pixels(stride * height);
    std::uint32_t seed = 7;
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::size_t i = 0; i < width * bytes_per_pixel; ++i) {
        seed = seed * 1103515245U + 12345U;
        const std::size_t x = i / bytes_per_pixel;
        pixels[y * stride + i] =
            static_cast<std::uint8_t>(x < 100   ? (y / 8) * 16
                                      : x < 200 ? x + y + i % bytes_per_pixel * 40
                                                : seed >> 24);
      }
    }
    const std::optional<ByteVector> file =
        encoded(pixels, width, height, bytes_per_pixel, 256, palette.data());
    ASSERT_TRUE(file);
    EXPECT_EQ(crc32(0, file->data(), static_cast<uInt>(file->size())), checksum)
        << bytes_per_pixel << " bytes per pixel, " << file->size() << " bytes";
  }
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
