/*
 * Feeds decode_bmp files built in memory and checks what it hands back. One table of cases
 * compares delivered images and palettes; a second pairs each file that must be refused with its
 * exact problem and value, and checks that the outputs stay as they were. The round trips start
 * from a picture in the BMP layout, rearrange it as the writer flags say, write it to a
 * MemoryOutput, and expect the reader to return the starting picture. Where allocations are
 * measured, the tally is created just before the decode and read before the other checks, so that
 * the test's own allocations do not count.
 */
#include "codecs/picture/bmp_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "convert/bmp_writer.h"
#include "convert/image_format_registry.h"
#include "tests/support_lib/allocation_tally.h"
#include "tests/support_lib/bmp_read_cases.h"
#include "tests/support_lib/memory_output.h"
#include "tools/testkit/bmp_file.h"
#include "tools/testkit/bmp_layouts.h"

namespace quarvel {
namespace {

using testing_support::bmp;
using testing_support::bmp_read_cases;
using testing_support::BmpReaderCase;
using testing_support::colour_table;
using testing_support::kBitFields;
using testing_support::kMostNegative;
using testing_support::kUntouched;
using testing_support::MemoryOutput;
using testing_support::palette_of;
using testing_support::ReadCase;
using testing_support::with_info_size;
using testing_support::with_u32;
using testkit::BmpFile;
using testkit::ByteVector;
using testkit::counting;
using testkit::write_bmp_in_layout;
using testkit::WRITE_FLIP_ROWS;
using testkit::WRITE_PACKED_ROWS;
using testkit::WRITE_SWAP_BYTES;
using testkit::WRITE_SWAP_RB;

TEST_P(BmpReaderCase, DecodesTheBytes) {
  const ReadCase& c = GetParam();
  // The count and the palette start at kUntouched rather than 0, so an entry the reader leaves
  // alone can be told from one it sets to 0.
  ImageRead image;
  std::uint32_t palette_count = kUntouched;
  std::array<std::uint32_t, 256> palette;
  palette.fill(kUntouched);
  testing_support::AllocationTally tally;
  const BmpDecodeResult result = decode_bmp(c.file, c.flags, image, &palette_count, palette.data());
  // Taken before the assertions and expect_delivered, whose own allocations would otherwise be
  // added to the decoder's.
  const std::uint64_t allocated = tally.bytes();
  ASSERT_TRUE(result.ok()) << bmp_problem_text(result);
  expect_delivered(image, palette_count, palette);
  // Decoding costs the delivered array and nothing more (an empty one is
  // asked for as one byte): no second array for top-down rows or expansion.
  if (testing_support::AllocationTally::available()) {
    EXPECT_LE(allocated, std::max<std::uint64_t>(image.length, 1));
  }
}

// GoogleTest makes the label part of the test's name, so each label must be unique and hold
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Files, BmpReaderCase, testing::ValuesIn(bmp_read_cases()),
                         [](const testing::TestParamInfo<ReadCase>& row) {
                           return std::string(row.param.label);
                         });

// Null for both palette outputs is allowed even for an 8-bit file: the pixels still arrive. Rows
// of 3 indices are filled up to 4 bytes, so 2 rows make the 8 bytes expected.
TEST(BmpReader, DeliversNoPaletteWithoutStorage) {
  ImageRead image;
  const BmpDecodeResult result =
      decode_bmp(bmp(3, 2, 8, counting(8), colour_table(256)), 0, image, nullptr, nullptr);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(image.length, 8u);
}

// A file and flags that must be refused. `value` is the number the problem carries: the header
// size, depth, compression or colour count that was turned down. Problems without such a number
// carry 0.
struct RefusalCase {
  const char* label;
  ByteVector file;
  std::uint32_t flags;
  BmpProblem problem;
  std::uint32_t value;
};

// GoogleTest finds this overload by argument type and prints the label in place of the raw
// contents of the struct.
void PrintTo(const RefusalCase& row, std::ostream* out) {
  *out << row.label;
}

class BmpReaderRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(BmpReaderRefusal, SaysWhyAndDeliversNothing) {
  const RefusalCase& c = GetParam();
  ImageRead image;
  std::uint32_t palette_count = kUntouched;
  // A refusal must leave the caller's palette and count alone; a reader that cleared them to 0
  // first would fail against this pattern.
  std::array<std::uint32_t, 256> palette;
  palette.fill(kUntouched);
  testing_support::AllocationTally tally;
  const BmpDecodeResult result = decode_bmp(c.file, c.flags, image, &palette_count, palette.data());
  // Sizes are believed only once the file is known to hold the bytes they
  // describe: a refused file, however large the image it claims, costs no
  // allocation at all.
  if (testing_support::AllocationTally::available()) {
    EXPECT_EQ(tally.bytes(), 0u);
  }
  EXPECT_EQ(result.problem, c.problem) << bmp_problem_text(result);
  EXPECT_EQ(result.value, c.value);
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_EQ(image.length, 0u);
  EXPECT_EQ(image.width, 0u);
  EXPECT_EQ(palette_count, kUntouched);
  EXPECT_EQ(palette[0], kUntouched);
}

// The two intact files the refusals are made from. kGood8 is 54 header bytes, a 1024-byte table
// and 2 rows of 4 bytes. kGood24 is 54 header bytes and 2 rows of 8 (6 of pixels, 2 of fill), 70
// in all, so cutting it to 53 or 69 leaves it one byte short of its headers or of its pixels.
const ByteVector kGood8 = bmp(3, 2, 8, counting(8), colour_table(256));
const ByteVector kGood24 = bmp(2, 2, 24, counting(16));

// Works on its own copy, so the shared constants stay whole. A size above the file's own would
// append zeros instead of cutting.
ByteVector cut(ByteVector file, std::size_t size) {
  file.resize(size);
  return file;
}

// The fields changed are the pixel offset at 10, header size at 14, compression at 30 and colour
// count at 46. The too_large files hold no pixel bytes, so they also pin an order: sizes are
// judged before the pixels are looked for. At 32 bits a width of 0x40000000 needs a stride of
// 2^32, one more than fits. The offset 0xFFFFFFF0 plus 16 pixel bytes is also 2^32, which a 32-bit
// sum would wrap to 0 and take as inside the file.
INSTANTIATE_TEST_SUITE_P(
    Files, BmpReaderRefusal,
    testing::Values(
        RefusalCase{"EmptyFile", {}, 0, BmpProblem::not_bmp, 0},
        RefusalCase{"NoSignature", with_u32(kGood24, 0, 0x0000424D), 0, BmpProblem::not_bmp, 0},
        RefusalCase{"CutInTheFileHeader", cut(kGood24, 16), 0, BmpProblem::short_headers, 0},
        RefusalCase{"CutInTheInfoHeader", cut(kGood24, 53), 0, BmpProblem::short_headers, 0},
        RefusalCase{"CutInTheLongerHeader", cut(with_info_size(kGood24, 124), 100), 0,
                    BmpProblem::short_headers, 0},
        RefusalCase{"CoreHeader", with_u32(kGood24, 14, 12), 0, BmpProblem::unsupported_header, 12},
        RefusalCase{"OtherHeaderSize", with_u32(kGood24, 14, 64), 0, BmpProblem::unsupported_header,
                    64},
        RefusalCase{"RejectedEightBit", kGood8, READ_REJECT_8BIT, BmpProblem::unsupported_depth, 8},
        RefusalCase{"RejectedSixteenBit", bmp(2, 1, 16, counting(4)), READ_REJECT_16BIT,
                    BmpProblem::unsupported_depth, 16},
        RefusalCase{"RejectedTwentyFourBit", kGood24, READ_REJECT_24BIT,
                    BmpProblem::unsupported_depth, 24},
        RefusalCase{"RejectedThirtyTwoBit", bmp(1, 1, 32, counting(4)), READ_REJECT_32BIT,
                    BmpProblem::unsupported_depth, 32},
        // The depth is refused before anything else about the file is judged.
        RefusalCase{"RejectedDepthOfTruncatedFile", cut(kGood24, 60), READ_REJECT_24BIT,
                    BmpProblem::unsupported_depth, 24},
        RefusalCase{"OneBit", bmp(8, 1, 1, counting(4), colour_table(2), 2), 0,
                    BmpProblem::unsupported_depth, 1},
        RefusalCase{"FourBit", bmp(8, 1, 4, counting(4), colour_table(16), 16), 0,
                    BmpProblem::unsupported_depth, 4},
        RefusalCase{"ZeroBit", bmp(1, 1, 0, {}), 0, BmpProblem::unsupported_depth, 0},
        RefusalCase{"SixtyFourBit", bmp(1, 1, 64, counting(8)), 0, BmpProblem::unsupported_depth,
                    64},
        RefusalCase{"RunLength", with_u32(kGood8, 30, 1), 0, BmpProblem::unsupported_compression,
                    1},
        RefusalCase{"BitFieldsAtEightBit", with_u32(kGood8, 30, kBitFields), 0,
                    BmpProblem::unsupported_compression, 3},
        RefusalCase{"BitFieldsAtTwentyFourBit", with_u32(kGood24, 30, kBitFields), 0,
                    BmpProblem::unsupported_compression, 3},
        RefusalCase{"AlphaBitFields", with_u32(bmp(1, 1, 32, counting(4)), 30, 6), 0,
                    BmpProblem::unsupported_compression, 6},
        RefusalCase{"MoreThan256Colours", with_u32(kGood8, 46, 257), 0,
                    BmpProblem::too_many_colours, 257},
        RefusalCase{"AbsurdColourCount", with_u32(kGood8, 46, 305402420), 0,
                    BmpProblem::too_many_colours, 305402420},
        RefusalCase{"StrideBeyond32Bits", bmp(0x40000000, 1, 32, {}), 0, BmpProblem::too_large, 0},
        RefusalCase{"ArrayBeyond32Bits", bmp(3000000, 2000000, 24, {}), 0, BmpProblem::too_large,
                    0},
        RefusalCase{"MostNegativeHeight", bmp(1, kMostNegative, 24, {}), 0, BmpProblem::too_large,
                    0},
        // 3 GiB of indices would fit, their expansion to 9 GiB would not.
        RefusalCase{"ExpansionBeyond32Bits", bmp(0x40000000, 3, 8, {}, colour_table(256)),
                    READ_EXPAND_8BIT, BmpProblem::too_large, 0},
        // No rows, so no array at all; but the expanded rows would be longer
        // than a 32-bit stride says.
        RefusalCase{"ExpandedRowBeyond32Bits", bmp(0x60000000, 0, 8, {}, colour_table(256)),
                    READ_EXPAND_8BIT, BmpProblem::too_large, 0},
        RefusalCase{"IndicesFitButAreNotThere", bmp(0x40000000, 3, 8, {}, colour_table(256)), 0,
                    BmpProblem::short_pixels, 0},
        RefusalCase{"CutInTheColourTable", cut(kGood8, 54 + 1023), 0,
                    BmpProblem::short_colour_table, 0},
        RefusalCase{"ShortTableCut", cut(bmp(3, 2, 8, counting(8), colour_table(16), 16), 54 + 60),
                    0, BmpProblem::short_colour_table, 0},
        RefusalCase{"CutInThePixels", cut(kGood24, 69), 0, BmpProblem::short_pixels, 0},
        RefusalCase{"PixelOffsetPastTheEnd", with_u32(kGood24, 10, 0xFFFFFFF0), 0,
                    BmpProblem::short_pixels, 0}),
    [](const testing::TestParamInfo<RefusalCase>& row) { return std::string(row.param.label); });

// The result's value becomes the number in the text, and a compression value is named as well: 1
// reads as RLE8.
TEST(BmpReader, ProblemTexts) {
  EXPECT_EQ(bmp_problem_text({BmpProblem::unsupported_depth, 24}),
            "Unsupported color depth (24-bit)");
  EXPECT_EQ(bmp_problem_text({BmpProblem::unsupported_header, 12}),
            "unsupported BMP (12-byte information header)");
  EXPECT_EQ(bmp_problem_text({BmpProblem::unsupported_compression, 1}),
            "unsupported BMP (compression 1: RLE8)");
}

// Round trips through the writer: whatever layout a writer flag names, the
// file holds the BMP one, and the reader gives it back. The picture is stated
// in the BMP layout (bottom row first, blue first, fill bytes after each row);
// the writer's input is that picture rearranged as the flags say.
constexpr std::uint32_t kWidth = 5;  // odd, so every row has fill bytes at every depth
// With three rows, a flip exchanges the outer two and leaves the middle one in place.
constexpr std::uint32_t kHeight = 3;
// Not 0, so fill bytes carried over from the source differ from the zeros expected after packed
// rows.
constexpr std::uint8_t kFill = 0xEE;

// Byte k of a pixel, with a different step for column, row and channel so that a mix-up of them
// shows. The sum wraps at 256: x 4, row 2, k 3 gives 384, stored as 128.
std::uint8_t picture_byte(std::uint32_t x, std::uint32_t row, std::uint32_t k) {
  return static_cast<std::uint8_t>(1 + x * 37 + row * 11 + k * 71);
}

class BmpRoundTrip
    : public testing::TestWithParam<std::tuple<std::uint32_t /*bytes per pixel*/, std::uint32_t>> {
};

TEST_P(BmpRoundTrip, ReadsBackThePicture) {
  const auto [bytes_per_pixel, flags] = GetParam();
  const bool flip = (flags & WRITE_FLIP_ROWS) != 0;
  const bool packed = (flags & WRITE_PACKED_ROWS) != 0;
  // Exchanging bytes 0 and 2 needs at least three bytes per pixel; at 1 or 2 the flag is expected
  // to change nothing.
  const bool swap_rb = (flags & WRITE_SWAP_RB) != 0 && bytes_per_pixel >= 3;
  // Not limited by depth here, because the flag also reverses the palette entries; the pixel bytes
  // are reversed at 4 bytes per pixel alone.
  const bool swap_bytes = (flags & WRITE_SWAP_BYTES) != 0;
  // Five pixels at 1, 2, 3 and 4 bytes give strides of 8, 12, 16 and 20.
  const std::uint32_t stride = (kWidth * bytes_per_pixel + 3) / 4 * 4;  // rows of whole words

  ByteVector expected;
  ByteVector source;
  for (std::uint32_t i = 0; i < kHeight; ++i) {
    const std::uint32_t row = i;
    // Flipped, source rows 0, 1, 2 hold picture rows 2, 1, 0, while the expected rows keep their
    // order.
    const std::uint32_t source_row = flip ? kHeight - 1 - i : i;
    ByteVector bmp_row, given_row;
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      ByteVector pixel;
      for (std::uint32_t k = 0; k < bytes_per_pixel; ++k) pixel.push_back(picture_byte(x, row, k));
      bmp_row.insert(bmp_row.end(), pixel.begin(), pixel.end());
      ByteVector given;
      for (std::uint32_t k = 0; k < bytes_per_pixel; ++k) {
        given.push_back(picture_byte(x, source_row, k));
      }
      // The exchange must come before the reversal. With both flags, blue, green, red, alpha
      // becomes red, green, blue, alpha and then alpha, blue, green, red; the other order would
      // end differently.
      if (swap_rb) std::swap(given[0], given[2]);
      if (swap_bytes && bytes_per_pixel == 4) given = {given[3], given[2], given[1], given[0]};
      given_row.insert(given_row.end(), given.begin(), given.end());
    }
    // Packed source rows have no fill, so the file's rows are expected to be filled with zeros.
    // Otherwise the source's own fill bytes must come back unchanged.
    bmp_row.resize(stride, packed ? 0 : kFill);
    if (!packed) given_row.resize(stride, kFill);
    expected.insert(expected.end(), bmp_row.begin(), bmp_row.end());
    source.insert(source.end(), given_row.begin(), given_row.end());
  }
  std::vector<std::uint32_t> given_palette = palette_of(256);
  if (swap_bytes) {
    for (std::uint32_t& entry : given_palette) {
      // Reverses the four bytes of an entry: 0x11223344 becomes 0x44332211.
      entry = (entry >> 24) | ((entry >> 8) & 0xFF00) | ((entry << 8) & 0xFF0000) | (entry << 24);
    }
  }

  MemoryOutput output;
  // The palette is passed at every depth, but its return is checked for one byte per pixel only.
  write_bmp_in_layout(output, "out.bmp", source, kWidth, kHeight, bytes_per_pixel, 256,
                      given_palette.data(), flags);
  ImageRead image;
  std::uint32_t palette_count = 0;
  std::array<std::uint32_t, 256> palette{};
  const BmpDecodeResult result =
      decode_bmp(output.files["out.bmp"], 0, image, &palette_count, palette.data());
  ASSERT_TRUE(result.ok()) << bmp_problem_text(result);
  EXPECT_EQ(image.width, kWidth);
  EXPECT_EQ(image.height, kHeight);
  EXPECT_EQ(image.bytes_per_pixel, bytes_per_pixel);
  EXPECT_EQ(image.stride, stride);
  // Compares the whole array, fill bytes included.
  EXPECT_EQ(ByteVector(image.pixels.get(), image.pixels.get() + image.length), expected);
  if (bytes_per_pixel == 1) {
    EXPECT_EQ(palette_count, 256u);
    // Compared with the palette before any byte reversal, since the file must hold the BMP order
    // whatever the flags.
    EXPECT_EQ(std::vector<std::uint32_t>(palette.begin(), palette.end()), palette_of(256));
  }
}

// Each flag adds its own word because GoogleTest rejects duplicate test names; a further flag in
// the range would need a word here too.
std::string flag_names(std::uint32_t flags) {
  std::string name;
  if (flags & WRITE_FLIP_ROWS) name += "Flip";
  if (flags & WRITE_SWAP_RB) name += "SwapRb";
  if (flags & WRITE_PACKED_ROWS) name += "Packed";
  if (flags & WRITE_SWAP_BYTES) name += "SwapBytes";
  return name.empty() ? "NoFlags" : name;
}

// The range stops before 16, so four depths with flag sets 0 to 15 make 64 tests, with names such
// as 24BitFlipPacked.
INSTANTIATE_TEST_SUITE_P(EveryFlagSet, BmpRoundTrip,
                         testing::Combine(testing::Values(1u, 2u, 3u, 4u), testing::Range(0u, 16u)),
                         [](const testing::TestParamInfo<BmpRoundTrip::ParamType>& row) {
                           return std::to_string(std::get<0>(row.param) * 8) + "Bit" +
                                  flag_names(std::get<1>(row.param));
                         });

// A colour table shorter than 256 entries goes out declared and comes back
// with its own count.
TEST(BmpReader, ShortPaletteRoundTrip) {
  const std::vector<std::uint32_t> palette = palette_of(16);
  // The writer gets 256 entries of storage but a count of 16; the zeros after the sixteenth must
  // not be counted as colours when the file is read back.
  std::vector<std::uint32_t> storage(256, 0);
  std::copy(palette.begin(), palette.end(), storage.begin());
  MemoryOutput output;
  // The 8 source bytes are 2 rows of 3 indices and a fill byte each, already in the file's layout,
  // so they must return exactly.
  write_bmp(output, "out.bmp", counting(8), 3, 2, 1, 16, storage.data());
  ImageRead image;
  std::uint32_t palette_count = 0;
  std::array<std::uint32_t, 256> delivered{};
  ASSERT_TRUE(decode_bmp(output.files["out.bmp"], 0, image, &palette_count, delivered.data()).ok());
  EXPECT_EQ(palette_count, 16u);
  EXPECT_EQ(std::vector<std::uint32_t>(delivered.begin(), delivered.begin() + 16), palette);
  EXPECT_EQ(ByteVector(image.pixels.get(), image.pixels.get() + image.length), counting(8));
}

}  // namespace
}  // namespace quarvel
