/*
 * Builds BMP files in memory and pairs each with the image and palette the reader must deliver for
 * it. Files start from testkit::bmp_file; with_u32 and with_info_size then patch the header where
 * a case needs it. All colours come from table_entry: colour_table stores them as file bytes,
 * palette_of as the 32-bit values delivered, and colour_of as expanded pixels, so a change to the
 * formula reaches input and expectation together. A test runs one row of bmp_read_cases through
 * its reader and hands the result to expect_delivered, which compares it with that same row.
 */
#include "tests/support_lib/bmp_read_cases.h"

#include <utility>

#include "base/bytes.h"
#include "tools/testkit/bmp_file.h"

namespace quarvel::testing_support {

using testkit::ByteVector;
using testkit::concat;
using testkit::counting;

namespace {

// Entry i of a colour table whose four bytes differ in every entry, the
// reserved one too, as the file stores it and as the reader delivers it.
ByteVector table_entry(std::uint32_t i) {
  // The casts keep the low eight bits. As 3 and 7 are odd, no two entries below 256 share a value
  // in any of the four places, so a reader that picks a wrong entry is caught. Entry 1 is made
  // from 4, 254, 9 and 0x5B.
  return testkit::bmp_colour(
      static_cast<std::uint8_t>(i * 3 + 1), static_cast<std::uint8_t>(255 - i),
      static_cast<std::uint8_t>(i * 7 + 2), static_cast<std::uint8_t>(i ^ 0x5A));
}

// Blue, green, red of entry i: what an expanded pixel holds.
ByteVector colour_of(std::uint32_t i) {
  const ByteVector e = table_entry(i);
  return {e[0], e[1], e[2]};
}

std::uint32_t u32_at(const ByteVector& file, std::size_t offset) {
  return load_u32(file, offset).value();
}

}  // namespace

ByteVector colour_table(std::uint32_t entries) {
  ByteVector table;
  for (std::uint32_t i = 0; i < entries; ++i) {
    const ByteVector entry = table_entry(i);
    table.insert(table.end(), entry.begin(), entry.end());
  }
  return table;
}

std::vector<std::uint32_t> palette_of(std::uint32_t entries) {
  std::vector<std::uint32_t> palette;
  for (std::uint32_t i = 0; i < entries; ++i) {
    // Reading the entry's four bytes as one number keeps the reserved byte in the expected value,
    // so a reader that clears it fails.
    palette.push_back(load_u32(table_entry(i), 0).value());
  }
  return palette;
}

// Writes the low byte first, as BMP stores its numbers: 108 becomes 6C 00 00 00. The file is taken
// by value, so the caller's copy stays as it was; it must already hold four bytes from `offset`
// on.
ByteVector with_u32(ByteVector file, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) {
    file[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  return file;
}

ByteVector with_info_size(ByteVector file, std::uint32_t size) {
  // `size` must be at least 40, or the unsigned subtraction wraps. A header of 108 bytes gives 68
  // extra ones.
  const std::uint32_t extra = size - 40;
  // Byte 54 is the end of the 14-byte file header and the 40-byte information header. What stood
  // there, colour table or pixels, moves back by `extra`, while the fields patched below all lie
  // before it and keep their places.
  file.insert(file.begin() + 54, extra, 0);
  // The file size at offset 2 and the pixel offset at 10 both count the inserted bytes; the
  // header's own size is at 14.
  file = with_u32(file, 2, u32_at(file, 2) + extra);
  file = with_u32(file, 10, u32_at(file, 10) + extra);
  return with_u32(file, 14, size);
}

ByteVector bmp(std::int32_t width, std::int32_t height, std::uint16_t bit_count, ByteVector pixels,
               ByteVector table, std::uint32_t colours_used,
               std::optional<std::uint32_t> pixel_offset) {
  return testkit::bmp_file(width, height, bit_count, std::move(pixels), std::move(table),
                           colours_used, pixel_offset);
}

namespace {

// 16- and 32-bit files with bit fields: the three masks follow the 40-byte
// header; the reader copies the pixel bytes without looking at them.
ByteVector bit_fields_bmp(std::uint16_t bit_count, std::int32_t width, ByteVector pixels) {
  // Red, green and blue masks, low byte first: F800, 07E0 and 001F at 16 bits, FF0000, 00FF00 and
  // 0000FF at 32. They are passed as the colour table because that is what bmp_file puts between
  // header and pixels.
  const ByteVector masks = bit_count == 16
                               ? ByteVector{0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}
                               : ByteVector{0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
  // Offset 30 holds the compression field, which says that masks are present.
  return with_u32(bmp(width, 1, bit_count, std::move(pixels), masks), 30, kBitFields);
}

// One 32-bit pixel each, so a row is four bytes without fill, and no byte occurs twice: rows in
// the wrong order cannot pass.
const ByteVector kRowA = {1, 2, 3, 4};
const ByteVector kRowB = {5, 6, 7, 8};
const ByteVector kRowC = {9, 10, 11, 12};

}  // namespace

void PrintTo(const ReadCase& row, std::ostream* out) {
  *out << row.label;
}

std::vector<ReadCase> bmp_read_cases() {
  // After the label and file come flags, width, height, bytes per pixel, stride, pixels and
  // palette. A stride is the row's bytes rounded up to a multiple of four: 5 pixels of 3 bytes are
  // 15, so 16. Expanded rows have no fill: 3 pixels give 9. Where a height is negative the file's
  // first row is the top one, and the expected pixels list the rows reversed. In the case with a
  // gap, 54 + 64 + 12 is the headers, 16 entries of four bytes and the gap.
  return {
      // Rows of 6 pixel bytes and 2 fill bytes; the fill bytes come along.
      ReadCase{"TwentyFourBitTwoByTwo", bmp(2, 2, 24, counting(16)), 0, 2, 2, 3, 8, counting(16),
               std::nullopt},
      ReadCase{"EightBitFullTable", bmp(3, 2, 8, counting(8), colour_table(256)), 0, 3, 2, 1, 4,
               counting(8), palette_of(256)},
      // A short table, and a gap before the pixels: bfOffBits is where
      // they are.
      ReadCase{"EightBitSixteenEntriesAndGap",
               bmp(3, 2, 8, counting(8, 100), colour_table(16), 16, 54 + 64 + 12), 0, 3, 2, 1, 4,
               counting(8, 100), palette_of(16)},
      ReadCase{"TopDownRowsComeBottomFirst", bmp(1, -3, 32, concat({kRowA, kRowB, kRowC})), 0, 1, 3,
               4, 4, concat({kRowC, kRowB, kRowA}), std::nullopt},
      ReadCase{"NegativeWidth", bmp(-5, 1, 24, counting(16)), 0, 5, 1, 3, 16, counting(16),
               std::nullopt},
      ReadCase{"RejectingEightBitTakesTwentyFour", bmp(2, 1, 24, counting(8)), READ_REJECT_8BIT, 2,
               1, 3, 8, counting(8), std::nullopt},
      ReadCase{"ExpandingLeavesTwentyFourBit", bmp(2, 1, 24, counting(8)), READ_EXPAND_8BIT, 2, 1,
               3, 8, counting(8), std::nullopt},
      ReadCase{"UnknownFlagBitsDoNothing", bmp(3, 2, 8, counting(8), colour_table(256)), 0xFFFFFFE0,
               3, 2, 1, 4, counting(8), palette_of(256)},
      ReadCase{"SixteenBitKeepsItsBytes", bmp(3, 1, 16, counting(8)), 0, 3, 1, 2, 8, counting(8),
               std::nullopt},
      ReadCase{"SixteenBitBitFields", bit_fields_bmp(16, 3, counting(8)), 0, 3, 1, 2, 8,
               counting(8), std::nullopt},
      ReadCase{"ThirtyTwoBitBitFields", bit_fields_bmp(32, 2, counting(8)), 0, 2, 1, 4, 8,
               counting(8), std::nullopt},
      // The colour table follows the longer header, not offset 54.
      ReadCase{"V4HeaderTableAfterIt",
               with_info_size(bmp(2, 1, 8, {1, 0, 9, 9}, colour_table(2), 2), 108),
               0,
               2,
               1,
               1,
               4,
               {1, 0, 9, 9},
               palette_of(2)},
      ReadCase{"V5HeaderTwentyFourBit", with_info_size(bmp(1, 1, 24, counting(4)), 124), 0, 1, 1, 3,
               4, counting(4), std::nullopt},
      // Only 8-bit files take their colour count from the header.
      ReadCase{"ColourCountIgnoredAtTwentyFourBit", bmp(1, 1, 24, counting(4), {}, 300), 0, 1, 1, 3,
               4, counting(4), std::nullopt},
      // Indices 0, 1, 2 and fill bytes / 3, 4, 5 and fill bytes.
      ReadCase{"ExpandedEightBit", bmp(3, 2, 8, {0, 1, 2, 0xEE, 3, 4, 5, 0xEE}, colour_table(256)),
               READ_EXPAND_8BIT, 3, 2, 3, 9,
               concat({colour_of(0), colour_of(1), colour_of(2), colour_of(3), colour_of(4),
                       colour_of(5)}),
               std::nullopt},
      ReadCase{"ExpandedPastTheTableIsBlack", bmp(4, 1, 8, {1, 0, 2, 255}, colour_table(2), 2),
               READ_EXPAND_8BIT, 4, 1, 3, 12,
               concat({colour_of(1), colour_of(0), {0, 0, 0}, {0, 0, 0}}), std::nullopt},
      ReadCase{"ExpandedTopDown", bmp(1, -2, 8, {7, 0, 0, 0, 9, 0, 0, 0}, colour_table(16), 16),
               READ_EXPAND_8BIT, 1, 2, 3, 3, concat({colour_of(9), colour_of(7)}), std::nullopt},
      // No bytes, however many rows: an empty array (and, as for every row,
      // no allocation beyond it).
      ReadCase{"ZeroWidthMostNegativeHeight",
               bmp(0, kMostNegative, 8, {}, colour_table(256)),
               0,
               0,
               0x80000000u,
               1,
               0,
               {},
               palette_of(256)},
      ReadCase{"ZeroWidthExpanded",
               bmp(0, kMostNegative, 8, {}, colour_table(256)),
               READ_EXPAND_8BIT,
               0,
               0x80000000u,
               3,
               0,
               {},
               std::nullopt},
      ReadCase{"ZeroHeight", bmp(7, 0, 24, {}), 0, 7, 0, 3, 24, {}, std::nullopt}};
}

// The caller must fill the palette storage and the count with kUntouched before reading; otherwise
// entries the reader left alone cannot be told from ones it wrote.
void BmpReaderCase::expect_delivered(const ImageRead& image, std::uint32_t palette_count,
                                     const std::array<std::uint32_t, 256>& palette) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(image.width, c.width);
  EXPECT_EQ(image.height, c.height);
  EXPECT_EQ(image.bytes_per_pixel, c.bytes_per_pixel);
  EXPECT_EQ(image.stride, c.stride);
  // Must stop here on a mismatch, since the next line copies image.length bytes from the pixels.
  ASSERT_EQ(image.length, c.pixels.size());
  EXPECT_EQ(ByteVector(image.pixels.get(), image.pixels.get() + image.length), c.pixels);
  const std::vector<std::uint32_t> expected = c.palette.value_or(std::vector<std::uint32_t>{});
  // A row without a palette expects even the count to be untouched, which differs from a delivered
  // palette of zero entries.
  EXPECT_EQ(palette_count, c.palette ? expected.size() : kUntouched);
  // Goes through all 256 places, not just those delivered: with palette_of(2), entries 0 and 1 are
  // compared and 2 to 255 must still be kUntouched. The assertion ends the loop at the first wrong
  // entry, so one fault does not print hundreds of failures.
  for (std::size_t i = 0; i < palette.size(); ++i) {
    ASSERT_EQ(palette[i], i < expected.size() ? expected[i] : kUntouched) << "entry " << i;
  }
}

}  // namespace quarvel::testing_support
