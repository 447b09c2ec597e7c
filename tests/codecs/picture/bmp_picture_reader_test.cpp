// The packer's BMP reader on files forged byte by byte: what the BMP suite
// (checked against PIL by check_bmp_pictures_with_pil.py) does not pin down.
#include "codecs/picture/bmp_picture_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support_lib/allocation_tally.h"
#include "tools/testkit/bmp_file.h"
#include "tools/testkit/byte_writer.h"

namespace quarvel {
namespace {

using testkit::BmpMasks;
using testkit::ByteVector;

// The same file with a 32-bit field replaced.
ByteVector with_u32(ByteVector file, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i)
    file[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  return file;
}

ByteVector cut(ByteVector file, std::size_t size) {
  file.resize(size);
  return file;
}

ByteVector grey_table(std::uint32_t entries) {
  ByteVector table;
  for (std::uint32_t i = 0; i < entries; ++i) {
    const auto level = static_cast<std::uint8_t>(i * 17);
    const ByteVector entry = testkit::bmp_colour(level, level, level);
    table.insert(table.end(), entry.begin(), entry.end());
  }
  return table;
}

// A run-length file: `bits` 8 (RLE8) or 4 (RLE4), 16 grey entries.
ByteVector run_length_bmp(std::int32_t width, std::int32_t height, std::uint16_t bits,
                          ByteVector data) {
  ByteVector file = testkit::bmp_file(width, height, bits, std::move(data), grey_table(16), 16);
  return with_u32(file, 30, bits == 8 ? 1 : 2);
}

struct IndexCase {
  const char* label;
  ByteVector file;
  std::vector<std::uint8_t> indices;  // top row first
};

void PrintTo(const IndexCase& row, std::ostream* out) {
  *out << row.label;
}

class BmpPictureIndices : public testing::TestWithParam<IndexCase> {};

TEST_P(BmpPictureIndices, DecodesEveryPixel) {
  const IndexCase& c = GetParam();
  const PictureRead read = decode_bmp_picture(c.file);
  ASSERT_TRUE(read.picture) << read.problem;
  EXPECT_EQ(read.picture->indices, c.indices);
  EXPECT_EQ(read.picture->palette.size(), 16u);
  EXPECT_FALSE(read.picture->has_alpha);
  // Index 3 shows entry 3 of the table.
  for (std::size_t i = 0; i < c.indices.size(); ++i) {
    ASSERT_EQ(read.picture->rgba[i * 4], c.indices[i] * 17) << "pixel " << i;
    ASSERT_EQ(read.picture->rgba[i * 4 + 3], 255);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BmpPictureIndices,
    testing::Values(
        // Bottom row: a run of 3 and a literal 1, 2, 4 (padded to a word); end of
        // row; top row: moved right by 2, a run of 2; end of bitmap. Skipped
        // pixels are index 0.
        IndexCase{"Rle8",
                  run_length_bmp(6, 2, 8, {3, 7, 0, 3, 1, 2, 4, 0, 0, 0, 0, 2, 2, 0, 2, 9, 0, 1}),
                  {0, 0, 9, 9, 0, 0, 7, 7, 7, 1, 2, 4}},
        // Runs alternate the two nibbles; a literal of 3 takes 2 bytes.
        IndexCase{"Rle4",
                  run_length_bmp(4, 2, 4, {4, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1}),
                  {3, 4, 5, 0, 1, 2, 1, 2}},
        // Top-down rows, run-length coded all the same.
        // Rows coded up to their padding, as ImageMagick writes them: the
        // pixels past the right edge are dropped.
        IndexCase{"Rle8PaddedRows",
                  run_length_bmp(3, 2, 8, {4, 1, 0, 0, 0, 4, 2, 3, 4, 5, 0, 0, 0, 1}),
                  {2, 3, 4, 1, 1, 1}},
        IndexCase{"Rle8TopDown", run_length_bmp(2, -2, 8, {2, 1, 0, 0, 2, 3, 0, 1}), {1, 1, 3, 3}},
        // Four pixels a byte, leftmost in the highest bits; rows of whole words.
        IndexCase{"TwoBit",
                  testkit::bmp_file(5, 1, 2, {0b00011011, 0b11000000, 0, 0}, grey_table(16), 16),
                  {0, 1, 2, 3, 3}},
        IndexCase{"OneBitTopDown",
                  testkit::bmp_file(3, -2, 1, {0b10100000, 0, 0, 0, 0b01000000, 0, 0, 0},
                                    grey_table(16), 16),
                  {1, 0, 1, 0, 1, 0}}),
    [](const testing::TestParamInfo<IndexCase>& row) { return std::string(row.param.label); });

struct RefusalCase {
  const char* label;
  ByteVector file;
  std::string problem;
};

void PrintTo(const RefusalCase& row, std::ostream* out) {
  *out << row.label;
}

class BmpPictureRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(BmpPictureRefusal, SaysWhy) {
  const RefusalCase& c = GetParam();
  testing_support::AllocationTally tally;
  const PictureRead read = decode_bmp_picture(c.file, {1000, 1000});
  const std::uint64_t allocated = tally.bytes();
  EXPECT_FALSE(read.picture);
  EXPECT_EQ(read.problem, c.problem);
  // Nothing larger than the file's own picture, however large it claims to
  // be (the run-length ones hold 2 x 2 pixels' worth of room).
  if (testing_support::AllocationTally::available()) {
    EXPECT_LE(allocated, 4096u);
  }
}

const BmpMasks kRgba{0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};

INSTANTIATE_TEST_SUITE_P(
    Files, BmpPictureRefusal,
    testing::Values(
        RefusalCase{"MovePastTheBottom", run_length_bmp(2, 2, 4, {0, 2, 0, 3, 0, 1}),
                    "broken RLE4 data (a move passes the picture's edge)"},
        RefusalCase{"RunAfterTheLastRow", run_length_bmp(2, 1, 8, {0, 0, 1, 1, 0, 1}),
                    "broken RLE8 data (pixels past the last row)"},
        RefusalCase{"NoEndOfBitmap", run_length_bmp(2, 2, 8, {2, 1, 0, 0, 2, 1}),
                    "broken RLE8 data (it ends before the end-of-bitmap code)"},
        RefusalCase{"LiteralCutShort", run_length_bmp(4, 1, 8, {0, 4, 1, 2}),
                    "broken RLE8 data (it ends before the end-of-bitmap code)"},
        // A few bytes that claim a huge picture: refused before its pixels
        // are allocated.
        RefusalCase{"HugeRunLengthPicture", run_length_bmp(60000, 60000, 8, {0, 1}),
                    "too large (60000 x 60000 pixels, at most 1000 x 1000)"},
        RefusalCase{
            "MaskWithAHole",
            testkit::bit_fields_bmp_file(1, 1, 32, {0x00FF00FF, 0xFF00, 0, 0}, {0, 0, 0, 0}),
            "unsupported BMP (bit-field mask 0x00FF00FF is not one run of bits)"},
        RefusalCase{"MasksOverlap",
                    testkit::bit_fields_bmp_file(1, 1, 32, {0xFF, 0x1F0, 0, 0}, {0, 0, 0, 0}),
                    "unsupported BMP (its bit-field masks overlap)"},
        RefusalCase{
            "MaskPastTheDepth",
            testkit::bit_fields_bmp_file(1, 1, 16, {0x1F0000, 0x7E0, 0x1F, 0}, {0, 0, 0, 0}),
            "unsupported BMP (bit-field mask 0x001F0000 passes 16-bit pixels)"},
        RefusalCase{"MasksCutOff", cut(testkit::bit_fields_bmp_file(1, 1, 32, kRgba, {}, 40), 60),
                    "truncated BMP file (the bit-field masks run past its end)"},
        RefusalCase{"RunLengthAt24Bits", with_u32(testkit::bmp_file(1, 1, 24, {0, 0, 0, 0}), 30, 1),
                    "unsupported BMP (compression 1: RLE8 with 24 bits per pixel)"}),
    [](const testing::TestParamInfo<RefusalCase>& row) { return std::string(row.param.label); });

// An OS/2 1.x file (12-byte header, no entry count) whose pixels begin two
// bytes after its header: no room for one 3-byte entry. Every pixel is black,
// and the picture is true colour: no palette, so no indices either.
TEST(BmpPictureReader, Os2FileWithNoRoomForItsTableIsBlackTrueColour) {
  testkit::ByteWriter file;
  file.text("BM").u32(36).u32(0).u32(28);
  file.u32(12).u16(3).u16(2).u16(1).u16(1);
  file.zeros(2);
  file.u8(0b10100000).zeros(3).u8(0b01000000).zeros(3);
  const PictureRead read = decode_bmp_picture(file.take());
  ASSERT_TRUE(read.picture) << read.problem;
  EXPECT_TRUE(read.picture->palette.empty());
  EXPECT_TRUE(read.picture->indices.empty());
  ByteVector black;
  for (int i = 0; i < 6; ++i) black.insert(black.end(), {0, 0, 0, 255});
  EXPECT_EQ(read.picture->rgba, black);
}

// 32-bit files without masks: the fourth byte is alpha, as extraction
// writes it, unless it is 0 everywhere (as most writers leave it).
TEST(BmpPictureReader, FourthByteIsAlphaUnlessItIsZeroEverywhere) {
  const PictureRead with_alpha =
      decode_bmp_picture(testkit::bmp_file(2, 1, 32, {1, 2, 3, 0, 4, 5, 6, 9}));
  ASSERT_TRUE(with_alpha.picture);
  EXPECT_TRUE(with_alpha.picture->has_alpha);
  EXPECT_EQ(with_alpha.picture->rgba, (ByteVector{3, 2, 1, 0, 6, 5, 4, 9}));

  const PictureRead without =
      decode_bmp_picture(testkit::bmp_file(2, 1, 32, {1, 2, 3, 0, 4, 5, 6, 0}));
  ASSERT_TRUE(without.picture);
  EXPECT_FALSE(without.picture->has_alpha);
  EXPECT_EQ(without.picture->rgba, (ByteVector{3, 2, 1, 255, 6, 5, 4, 255}));
}

// Channels of any width scale to 8 bits: the top value is 255, each step
// value x 255 / top, rounded down.
TEST(BmpPictureReader, ScalesChannelsOfAnyWidth) {
  // 5-6-5 bits: red 31, green 1, blue 3.
  const std::uint16_t pixel = 31 << 11 | 1 << 5 | 3;
  const PictureRead read = decode_bmp_picture(testkit::bit_fields_bmp_file(
      1, 1, 16, {0xF800, 0x07E0, 0x001F, 0},
      {static_cast<std::uint8_t>(pixel), static_cast<std::uint8_t>(pixel >> 8), 0, 0}));
  ASSERT_TRUE(read.picture) << read.problem;
  EXPECT_EQ(read.picture->rgba, (ByteVector{255, 4, 24, 255}));
  // 10 bits of red at the top: 1023 is 255, 512 is 127; a 2-bit alpha of 1 is 85.
  const std::uint32_t wide = 1023u << 22 | 512u << 12 | 1u;
  const PictureRead deep = decode_bmp_picture(testkit::bit_fields_bmp_file(
      1, 1, 32, {0xFFC00000, 0x003FF000, 0x00000FFC, 0x00000003},
      {static_cast<std::uint8_t>(wide), static_cast<std::uint8_t>(wide >> 8),
       static_cast<std::uint8_t>(wide >> 16), static_cast<std::uint8_t>(wide >> 24)}));
  ASSERT_TRUE(deep.picture) << deep.problem;
  EXPECT_EQ(deep.picture->rgba, (ByteVector{255, 127, 0, 85}));
  EXPECT_TRUE(deep.picture->has_alpha);
}

TEST(BmpPictureReader, BoundsTheFileSizeByItsHeaders) {
  const ByteVector file = testkit::bmp_file(10, 10, 24, ByteVector(320, 0));
  const std::optional<std::uint64_t> bound = bmp_file_size_bound(file);
  ASSERT_TRUE(bound);
  EXPECT_GE(*bound, file.size());
  EXPECT_LT(*bound, 4096u);
  EXPECT_FALSE(bmp_file_size_bound(testkit::bmp_file(70000, 1, 24, {})));
  EXPECT_FALSE(bmp_file_size_bound(ByteVector{'B', 'M', 0}));
}

}  // namespace
}  // namespace quarvel
