// The BMP writer, and images handed to it in the other layouts tests and
// bmpcopy use (tools/testkit/bmp_layouts.h), which end in it.
#include "convert/bmp_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "base/run_status.h"
#include "host/host.h"
#include "programs/bmpcopy/user_output_files.h"
#include "tests/support_lib/run_program.h"
#include "tests/support_lib/temp_dir.h"
#include "tools/testkit/bmp_file.h"
#include "tools/testkit/bmp_layouts.h"

namespace quarvel {
namespace {

using testing_support::TempDir;
using testkit::ByteVector;
using testkit::concat;
using testkit::counting;
using testkit::write_bmp_in_layout;
using testkit::WRITE_FLIP_ROWS;
using testkit::WRITE_PACKED_ROWS;
using testkit::WRITE_SWAP_BYTES;
using testkit::WRITE_SWAP_RB;

// Passing this to write_bmp_in_layout asks for no conversion: the caller's bytes become the pixel
// block at whatever length they have, as the ...StoredAsGiven rows check.
constexpr std::uint32_t kNoFlags = 0;
// The four conversions together. Their order shows in the result: bytes are reversed before bytes
// 0 and 2 are exchanged, so pixel 1,2,3,4 becomes 4,3,2,1 and then 2,3,4,1.
constexpr std::uint32_t kAllFlags =
    WRITE_FLIP_ROWS | WRITE_SWAP_RB | WRITE_PACKED_ROWS | WRITE_SWAP_BYTES;

// 1, 2, 3, ...: no byte is 0, so a fill byte that is stored, zeroed or moved
// shows.
// A palette whose four bytes differ in every entry, the reserved one too.
std::vector<std::uint32_t> test_palette() {
  std::vector<std::uint32_t> palette(256);
  for (std::uint32_t i = 0; i < 256; ++i) {
    // Entry 1 is 0x5B07FE01: 1 in the low byte, then 254, 7 and 0x5B. The mask keeps i * 7 inside
    // its own byte; for 255 the product is 0x6F9 and only 0xF9 may stay, or the top byte would be
    // disturbed. palette_table repeats these formulas, so change both together.
    palette[i] = i | ((255 - i) << 8) | (((i * 7) & 0xFF) << 16) | ((i ^ 0x5A) << 24);
  }
  return palette;
}

// The bytes a file must hold for the first `entries` colours of test_palette. The four arguments
// are the values test_palette packs from the low byte up, and the cast of i * 7 wraps just as the
// mask does there. The table is built byte by byte, so the expectation does not depend on how the
// host stores a 32-bit value.
ByteVector palette_table(std::size_t entries, bool swapped = false) {
  ByteVector table;
  for (std::uint32_t i = 0; i < entries; ++i) {
    ByteVector entry =
        testkit::bmp_colour(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                            static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i ^ 0x5A));
    // What WRITE_SWAP_BYTES must do to an entry: the value 0x5B07FE01 turns into 0x01FE075B.
    if (swapped) entry = {entry[3], entry[2], entry[1], entry[0]};
    table.insert(table.end(), entry.begin(), entry.end());
  }
  return table;
}

// The ramp expected when no palette is given. Entry i has level i whatever the table's length, so
// a 16-entry table holds levels 0 to 15 and is not stretched to reach white.
ByteVector grey_table(std::size_t entries, bool swapped = false) {
  ByteVector table;
  for (std::size_t i = 0; i < entries; ++i) {
    const auto level = static_cast<std::uint8_t>(i);
    // Reversing a grey entry leaves the three levels alike and only brings the reserved zero from
    // the end to the front.
    ByteVector entry = swapped ? testkit::bmp_colour(0, level, level, level)
                               : testkit::bmp_colour(level, level, level);
    table.insert(table.end(), entry.begin(), entry.end());
  }
  return table;
}

// Gives each test real files to write and read back. GoogleTest builds a new fixture object for
// every test and every parameter row, so rows can share the name out.bmp without seeing each
// other's output.
class BmpWriterFiles : public testing::Test {
 protected:
  // The writer needs the full path, while read() and exists() take the bare name and add the
  // directory themselves; passing them the result of path() would name the directory twice.
  std::string path(const std::string& name) const { return dir_.str() + "/" + name; }
  ByteVector read(const std::string& name) const { return dir_.read(name); }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_.path() / name); }

  // Declared before output_, so it is destroyed after it and the directory outlives the object
  // that writes into it.
  TempDir dir_;
  UserOutputFiles output_{host::file_system()};
};

TEST_F(BmpWriterFiles, WorkedExampleIsByteExact) {
  // Three-byte pixels make 6 bytes a row, padded to 8 because BMP rows end on a multiple of 4.
  // Bytes 7, 8, 15 and 16 are therefore fill, and being nonzero they show whether the writer keeps
  // them.
  const ByteVector pixels = counting(16);  // two rows of 6 pixel bytes and 2 fill bytes
  write_bmp(output_, path("a.bmp"), pixels, 2, 2, 3, 0, nullptr);
  // Spelled out by hand, so this test does not lean on testkit::bmp_file as the table below does.
  // The pixels start at 54 = 14 + 40, since 24-bit images have no colour table, and the file is 54
  // + 16 = 70 bytes long. Numbers are stored low byte first.
  const ByteVector headers = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                              40,  0,   0,  0, 2, 0, 0, 0, 2, 0, 0,  0, 1, 0, 24, 0,
                              0,   0,   0,  0, 0, 0, 0, 0,  //
                              0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0};
  EXPECT_EQ(read("a.bmp"), concat({headers, pixels}));
}

// One call and the file it must produce: the members down to flags are the input, the rest the
// expected result. Rows are filled by position, so a new or moved member means changing every row
// of the table.
struct WriterCase {
  const char* label;
  std::uint32_t width, height, bytes_per_pixel;
  // Need not match width and height: without a conversion a shorter or longer array is stored as
  // it is.
  ByteVector pixels;
  // For 1-byte pixels, 1 to 255 asks for a short table, while 0 and anything above 256 give the
  // full 256 entries. Larger pixels get no table, whatever the count.
  std::uint32_t palette_count;
  // False passes a null palette, which gives 1-byte pixels a grey ramp.
  bool with_palette;
  std::uint32_t flags;
  // The file as it must come out.
  ByteVector colour_table;
  // The header's count. A full table is declared as 0, which in a BMP stands for every colour the
  // bit depth allows; a short table declares its real length.
  std::uint32_t colours_used;
  ByteVector stored_pixels;
};

// Failing rows print their label.
void PrintTo(const WriterCase& row, std::ostream* out) {
  *out << row.label;
}

// BmpWriterFiles already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class BmpWriterCaseTest : public BmpWriterFiles, public testing::WithParamInterface<WriterCase> {};

TEST_P(BmpWriterCaseTest, WritesTheExpectedFile) {
  const WriterCase& c = GetParam();
  const std::vector<std::uint32_t> palette = test_palette();
  // A separate copy is handed to the writer, so that the row's own array is still there to compare
  // with at the end and a conversion done in the caller's memory is noticed.
  const ByteVector pixels = c.pixels;
  write_bmp_in_layout(output_, path("out.bmp"), pixels, c.width, c.height, c.bytes_per_pixel,
                      c.palette_count, c.with_palette ? palette.data() : nullptr, c.flags);

  testkit::BmpFile expected;
  expected.width = static_cast<std::int32_t>(c.width);
  // Positive even for WRITE_FLIP_ROWS: a BMP with positive height stores its bottom row first, so
  // flipping has to reorder the pixel block instead of negating this field.
  expected.height = static_cast<std::int32_t>(c.height);
  expected.bit_count = static_cast<std::uint16_t>(c.bytes_per_pixel * 8);
  expected.colours_used = c.colours_used;
  expected.colour_table = c.colour_table;
  expected.pixels = c.stored_pixels;
  EXPECT_EQ(read("out.bmp"), testkit::bmp_file(expected));
  EXPECT_EQ(pixels, c.pixels) << "the caller's pixels changed";
}

// Rows of a picture one 3-byte pixel wide, each with a fill byte of its own. FlipKeepsFillBytes
// can thus tell a fill byte that moved with its row from one that was zeroed or left behind.
const ByteVector kRowA = {1, 2, 3, 0xA};
const ByteVector kRowB = {4, 5, 6, 0xB};
const ByteVector kRowC = {7, 8, 9, 0xC};

// The labels become test names, so each must be unique and hold only letters and digits. To trace
// EveryFlagFourBytePixels: the rows 1,2,3,4 and 5,6,7,8 trade places, 5,6,7,8 is reversed to
// 8,7,6,5, and exchanging bytes 0 and 2 gives 6,7,8,5. In SwapBytesReversesGreyRamp 10 bytes go
// in, but two padded rows of 4 come out, because any conversion in effect rebuilds the block from
// the rows.
INSTANTIATE_TEST_SUITE_P(
    Layouts, BmpWriterCaseTest,
    testing::Values(
        // Colour tables.
        WriterCase{"FullPalette", 3, 2, 1, counting(8), 256, true, kNoFlags,  //
                   palette_table(256), 0, counting(8)},
        WriterCase{"GreyRampWithoutPalette", 3, 2, 1, counting(8), 0, false, kNoFlags,
                   grey_table(256), 0, counting(8)},
        WriterCase{"CountZeroTakesAllOfPalette", 3, 2, 1, counting(8), 0, true, kNoFlags,
                   palette_table(256), 0, counting(8)},
        WriterCase{"OneEntryIsDeclared", 3, 2, 1, counting(8), 1, true, kNoFlags, palette_table(1),
                   1, counting(8)},
        WriterCase{"SixteenEntriesAreDeclared", 3, 2, 1, counting(8), 16, true, kNoFlags,
                   palette_table(16), 16, counting(8)},
        WriterCase{"ShortGreyRamp", 3, 2, 1, counting(8), 16, false, kNoFlags,  //
                   grey_table(16), 16, counting(8)},
        WriterCase{"LargestShortTable", 3, 2, 1, counting(8), 255, true, kNoFlags,
                   palette_table(255), 255, counting(8)},
        WriterCase{"CountAbove256IsAFullTable", 3, 2, 1, counting(8), 257, true, kNoFlags,
                   palette_table(256), 0, counting(8)},
        WriterCase{"LargestCountIsAFullTable", 3, 2, 1, counting(8), 0xFFFFFFFF, true, kNoFlags,
                   palette_table(256), 0, counting(8)},
        WriterCase{"NoTableForFourBytePixels",
                   1,
                   2,
                   4,
                   counting(8),
                   16,
                   true,
                   kNoFlags,  //
                   {},
                   0,
                   counting(8)},
        WriterCase{"NoTableForTwoBytePixels",
                   2,
                   1,
                   2,
                   counting(4),
                   0,
                   false,
                   kNoFlags,  //
                   {},
                   0,
                   counting(4)},
        // Without a conversion the caller's bytes are the pixel block, whatever
        // their count.
        WriterCase{"ShortArrayStoredAsGiven",
                   2,
                   2,
                   3,
                   counting(10),
                   0,
                   false,
                   kNoFlags,  //
                   {},
                   0,
                   counting(10)},
        WriterCase{"LongArrayStoredAsGiven",
                   2,
                   2,
                   3,
                   counting(20),
                   0,
                   false,
                   kNoFlags,  //
                   {},
                   0,
                   counting(20)},
        WriterCase{"UnknownFlagBitsChangeNothing",
                   2,
                   2,
                   3,
                   counting(10),
                   0,
                   false,
                   0xFFFFFFF0,
                   {},
                   0,
                   counting(10)},
        WriterCase{"SwapRbMeansNothingToIndices", 3, 2, 1, counting(7), 0, false, WRITE_SWAP_RB,
                   grey_table(256), 0, counting(7)},
        WriterCase{"SwapRbMeansNothingToTwoBytePixels",
                   3,
                   1,
                   2,
                   counting(6),
                   0,
                   false,
                   WRITE_SWAP_RB,
                   {},
                   0,
                   counting(6)},
        // Conversions.
        WriterCase{"FlipKeepsFillBytes",
                   1,
                   3,
                   3,
                   concat({kRowA, kRowB, kRowC}),
                   0,
                   false,
                   WRITE_FLIP_ROWS,
                   {},
                   0,
                   concat({kRowC, kRowB, kRowA})},
        WriterCase{"PackedRowsGetZeroFill",
                   5,
                   2,
                   3,
                   counting(30),
                   0,
                   false,
                   WRITE_PACKED_ROWS,
                   {},
                   0,
                   concat({counting(15), {0}, counting(15, 16), {0}})},
        WriterCase{"PackedRowsWithoutFillToAdd",
                   1,
                   2,
                   4,
                   counting(8),
                   0,
                   false,
                   WRITE_PACKED_ROWS,
                   {},
                   0,
                   counting(8)},
        WriterCase{"SwapRbLeavesFillBytes",
                   2,
                   1,
                   3,
                   counting(8),
                   0,
                   false,
                   WRITE_SWAP_RB,  //
                   {},
                   0,
                   {3, 2, 1, 6, 5, 4, 7, 8}},
        WriterCase{"SwapRbFourBytePixels",
                   2,
                   1,
                   4,
                   counting(8),
                   0,
                   false,
                   WRITE_SWAP_RB,  //
                   {},
                   0,
                   {3, 2, 1, 4, 7, 6, 5, 8}},
        WriterCase{"SwapBytesFourBytePixels",
                   2,
                   1,
                   4,
                   counting(8),
                   0,
                   false,
                   WRITE_SWAP_BYTES,
                   {},
                   0,
                   {4, 3, 2, 1, 8, 7, 6, 5}},
        WriterCase{"SwapBytesThenRb",
                   2,
                   1,
                   4,
                   counting(8),
                   0,
                   false,
                   WRITE_SWAP_BYTES | WRITE_SWAP_RB,
                   {},
                   0,
                   {2, 3, 4, 1, 6, 7, 8, 5}},
        // Indices stay, but the table entries are reversed; being a
        // conversion, the block is the padded rows, not the bytes given.
        WriterCase{"SwapBytesReversesGreyRamp", 3, 2, 1, counting(10), 0, false, WRITE_SWAP_BYTES,
                   grey_table(256, true), 0, counting(8)},
        WriterCase{"SwapBytesReversesPalette", 3, 2, 1, counting(8), 2, true, WRITE_SWAP_BYTES,
                   palette_table(2, true), 2, counting(8)},
        // A 3-byte pixel has no 4-byte value to reverse; reaching into the next
        // pixel or past a packed row is what this must not do.
        WriterCase{"SwapBytesLeavesThreeBytePixels",
                   2,
                   1,
                   3,
                   counting(8),
                   0,
                   false,
                   WRITE_SWAP_BYTES,
                   {},
                   0,
                   counting(8)},
        WriterCase{"SwapBytesLeavesPackedThreeBytePixel",
                   1,
                   1,
                   3,
                   counting(3),
                   0,
                   false,
                   WRITE_SWAP_BYTES | WRITE_PACKED_ROWS,
                   {},
                   0,
                   {1, 2, 3, 0}},
        WriterCase{"SwapBytesLeavesTwoBytePixels",
                   2,
                   1,
                   2,
                   counting(4),
                   0,
                   false,
                   WRITE_SWAP_BYTES,
                   {},
                   0,
                   counting(4)},
        // Red-first rows, top row first, without fill: the form a drawing
        // program hands over.
        WriterCase{"FlipPackedSwapRb",
                   2,
                   2,
                   3,
                   counting(12),
                   0,
                   false,
                   WRITE_FLIP_ROWS | WRITE_PACKED_ROWS | WRITE_SWAP_RB,
                   {},
                   0,
                   {9, 8, 7, 12, 11, 10, 0, 0, 3, 2, 1, 6, 5, 4, 0, 0}},
        WriterCase{"EveryFlagFourBytePixels",
                   1,
                   2,
                   4,
                   counting(8),
                   0,
                   false,
                   kAllFlags,  //
                   {},
                   0,
                   {6, 7, 8, 5, 2, 3, 4, 1}},
        WriterCase{"EmptyImageFlipped", 4, 0, 3, {}, 0, false, WRITE_FLIP_ROWS, {}, 0, {}},
        WriterCase{"EmptyIndexedImageFlipped",
                   3,
                   0,
                   1,
                   {},
                   0,
                   false,
                   WRITE_FLIP_ROWS,
                   grey_table(256),
                   0,
                   {}},
        WriterCase{"ZeroWidthEveryFlag", 0, 3, 4, {}, 0, false, kAllFlags, {}, 0, {}}),
    [](const testing::TestParamInfo<WriterCase>& row) { return row.param.label; });

TEST_F(BmpWriterFiles, PackedRowsMakeThe86ByteFile) {
  // Five 3-byte pixels take 15 bytes, padded to 16; two such rows and 54 header bytes make 86.
  write_bmp_in_layout(output_, path("p.bmp"), counting(30), 5, 2, 3, 0, nullptr, WRITE_PACKED_ROWS);
  const ByteVector file = read("p.bmp");
  ASSERT_EQ(file.size(), 86u);
  // Only the low byte of the size field is checked, which is enough because 86 fits in it.
  EXPECT_EQ(file[2], 86);
  EXPECT_EQ(file[10], 54);
}

TEST_F(BmpWriterFiles, ReplacesAnExistingFile) {
  // Longer than the new file's 70 bytes, so old content left behind past the new end would show in
  // the size.
  dir_.write("old.bmp", ByteVector(5000, 0xEE));
  write_bmp(output_, path("old.bmp"), counting(16), 2, 2, 3, 0, nullptr);
  EXPECT_EQ(read("old.bmp").size(), 70u);
}

// Records the pieces instead of writing them.
class RecordingOutput final : public OutputFiles {
 public:
  // Keeps the views, not the bytes they point to. Once the write has returned, memory the writer
  // owned may be gone, so a test may compare addresses and sizes but must not read through a piece
  // unless it owns that array.
  void write_file(const OutputName& name, std::initializer_list<Bytes> pieces) override {
    names.push_back(name.joined());
    last_pieces.assign(pieces.begin(), pieces.end());
  }
  // Adds to the same list of names, and last_pieces keeps what the previous write left there.
  void skip_output(const OutputName& name, std::string_view) override {
    names.push_back(name.joined());
  }
  std::vector<std::string> names;
  std::vector<Bytes> last_pieces;
};

TEST(BmpWriterTest, StoresTheCallersArrayWithoutCopyingIt) {
  // Two rows of 15 bytes padded to 16, so the array already has the exact size of the pixel block
  // and nothing but the flag calls for a copy.
  const ByteVector pixels = counting(32);
  RecordingOutput output;
  write_bmp_in_layout(output, "x.bmp", pixels, 5, 2, 3, 0, nullptr, WRITE_SWAP_RB);
  // The pixel block is the third piece even though 3-byte pixels have no colour table. ASSERT
  // stops the test here if there are fewer, before index 2 is used.
  ASSERT_EQ(output.last_pieces.size(), 3u);
  // A conversion copies...
  EXPECT_NE(output.last_pieces[2].data(), pixels.data());

  write_bmp(output, "x.bmp", pixels, 5, 2, 3, 0, nullptr);
  ASSERT_EQ(output.last_pieces.size(), 3u);
  EXPECT_EQ(output.last_pieces[2].data(), pixels.data());
  EXPECT_EQ(output.last_pieces[2].size(), pixels.size());
  // ...and a plain write hands the name over as given (mapping it is the
  // output's business).
  EXPECT_EQ(output.names.back(), "x.bmp");
}

struct RefusalCase {
  const char* label;
  std::uint32_t width, height, bytes_per_pixel;
  // The bytes really allocated, independent of the size claimed. Rows that claim gigabytes pass 16
  // bytes, so the writer has to refuse from the numbers alone.
  std::size_t pixel_bytes;
  std::uint32_t palette_count;
  std::uint32_t flags;
  const char* reason;
};

// Failing rows print their label.
void PrintTo(const RefusalCase& row, std::ostream* out) {
  *out << row.label;
}

class BmpWriterRefusalTest : public BmpWriterFiles,
                             public testing::WithParamInterface<RefusalCase> {};

// A refusal has three parts: the run stops with kStatusFailure, standard error holds exactly one
// message that begins with the file's name, and no file is created.
TEST_P(BmpWriterRefusalTest, NamesTheFileAndStopsBeforeOpeningIt) {
  const RefusalCase& c = GetParam();
  const ByteVector pixels(c.pixel_bytes, 0x11);
  const std::string name = path("big.bmp");
  testing::internal::CaptureStderr();
  try {
    write_bmp_in_layout(output_, name, pixels, c.width, c.height, c.bytes_per_pixel,
                        c.palette_count, nullptr, c.flags);
    // Reached only if the write returns; without it, an image that was accepted would not be
    // reported here as the cause.
    ADD_FAILURE() << "the run went on";
  } catch (const RunStopped& stopped) {
    EXPECT_EQ(stopped.status, kStatusFailure);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            testing_support::as_shown(name + ": " + c.reason + "\n"));
  EXPECT_FALSE(exists("big.bmp"));
}

// Expected only in rows with a conversion flag, since a plain write takes an array of any length.
// RowsShortOfHeight needs 2 x 8 = 16 bytes and has 15; PackedRowsShort needs 2 x 15 = 30 and has
// 29.
constexpr const char* kShort = "pixel array shorter than its rows";
// Takes precedence over kShort: BlockReaches4G has only 16 bytes of pixels as well, yet must be
// refused for its size.
constexpr const char* kTooLarge = "image too large for a BMP file";
// 2^32 - 1072 pixel bytes in four rows: below 2^32 with a short colour
// table, not with a full one.
constexpr std::uint32_t kWideIndexedRow = 0x40000000 - 268;

// The limit is on the whole file. With 2^32 - 1072 pixel bytes, 54 header bytes and a full table
// of 1024 pass 2^32 by 6, while a one-entry table of 4 stays 1014 below it. The last three rows
// have no pixel bytes at all and fail on a header field: a width or height of 0x80000000 would
// read as negative in a signed 32-bit field, and 8192 x 8 = 65536 bits do not fit in 16.
INSTANTIATE_TEST_SUITE_P(
    Refusals, BmpWriterRefusalTest,
    testing::Values(
        RefusalCase{"RowsShortOfHeight", 2, 2, 3, 15, 0, WRITE_FLIP_ROWS, kShort},
        RefusalCase{"PackedRowsShort", 5, 2, 3, 29, 0, WRITE_PACKED_ROWS, kShort},
        RefusalCase{"RowsMissing", 1, 0x3FFFFFF0, 4, 16, 0, WRITE_SWAP_RB, kShort},
        RefusalCase{"BlockReaches4G", 0x40000000, 4, 1, 16, 0, WRITE_FLIP_ROWS, kTooLarge},
        RefusalCase{"FullTableTipsFileOver", kWideIndexedRow, 4, 1, 16, 0, WRITE_FLIP_ROWS,
                    kTooLarge},
        // The same image with a one-entry table passes the size
        // check and fails only for its missing rows.
        RefusalCase{"ShortTableKeepsFileUnder", kWideIndexedRow, 4, 1, 16, 1, WRITE_FLIP_ROWS,
                    kShort},
        RefusalCase{"WidthNegativeInFile", 0x80000000, 0, 3, 0, 0, kNoFlags, kTooLarge},
        RefusalCase{"HeightNegativeInFile", 0, 0x80000000, 3, 0, 0, kNoFlags, kTooLarge},
        RefusalCase{"BitCountBeyond16Bits", 0, 1, 8192, 0, 0, kNoFlags, kTooLarge}),
    [](const testing::TestParamInfo<RefusalCase>& row) { return row.param.label; });

// Runs a write that must fail and returns what it printed.
std::string failed_write_message(OutputFiles& output, const std::string& name) {
  // The image itself is valid, 16 bytes for two padded rows of 8, so whatever goes wrong comes
  // from the output.
  testing::internal::CaptureStderr();
  try {
    write_bmp(output, name, counting(16), 2, 2, 3, 0, nullptr);
    ADD_FAILURE() << "the run went on";
  } catch (const RunStopped& stopped) {
    EXPECT_EQ(stopped.status, kStatusFailure);
  }
  return testing::internal::GetCapturedStderr();
}

TEST_F(BmpWriterFiles, FullDiskIsReported) {
  // Linux's /dev/full can be opened but fails every write with "no space left", which exercises
  // the write error without filling a disk.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this host";
  EXPECT_EQ(failed_write_message(output_, "/dev/full"),
            "Could not write /dev/full (No space left on device)\n");
}

TEST_F(BmpWriterFiles, MissingDirectoryIsReported) {
  // The directory "missing" is not created, so opening fails before any byte is written, and the
  // message says open where the full disk's says write.
  const std::string name = path("missing/a.bmp");
  EXPECT_EQ(failed_write_message(output_, name),
            testing_support::as_shown("Could not open " + name + " (No such file or directory)\n"));
}

}  // namespace
}  // namespace quarvel
