// bmpcopy run as a person runs it: one row per behaviour, with the input file,
// the arguments, the expected messages, status and copy; then every file of the
// third-party BMP suite.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support_lib/bmpsuite.h"
#include "tests/support_lib/run_program.h"
#include "tests/support_lib/temp_dir.h"
#include "tools/testkit/bmp_file.h"

namespace quarvel {
namespace {

using testing_support::run_program;
using testing_support::TempDir;
using testkit::BmpFile;
using testkit::ByteVector;
using testkit::counting;

// Entry i holds 16 * i twice and then 255 - 16 * i, so entry 1 is 16, 16, 239. The third component
// never equals the other two, which makes a swap of the first and third visible. Up to 16 entries
// are distinct; at i = 16 the level wraps round to 0 and the colours repeat.
ByteVector grey_table(std::uint32_t entries) {
  ByteVector table;
  for (std::uint32_t i = 0; i < entries; ++i) {
    const auto level = static_cast<std::uint8_t>(i * 16);
    const ByteVector entry =
        testkit::bmp_colour(level, level, static_cast<std::uint8_t>(255 - level));
    table.insert(table.end(), entry.begin(), entry.end());
  }
  return table;
}

// Shortens the rows below: a true-colour file needs no table and no count of colours. A negative
// height describes a file stored top row first.
ByteVector bmp(std::int32_t width, std::int32_t height, std::uint16_t bit_count, ByteVector pixels,
               ByteVector table = {}, std::uint32_t colours_used = 0,
               std::optional<std::uint32_t> pixel_offset = std::nullopt) {
  return testkit::bmp_file(width, height, bit_count, std::move(pixels), std::move(table),
                           colours_used, pixel_offset);
}

// A file exactly as the writer writes it comes out of a copy unchanged.
const ByteVector kTrueColour = bmp(2, 2, 24, counting(16));
// Each row is three indices and one fill byte, since rows are padded to a multiple of 4. The fill
// is 0xEE rather than 0, so IndexedKeepsItsTable also checks that a plain copy carries the padding
// through. Index 15 reaches the last of the 16 table entries.
const ByteVector kIndexed = bmp(3, 2, 8, {0, 1, 2, 0xEE, 3, 4, 15, 0xEE}, grey_table(16), 16);
// Its indices through its table, in padded rows: 9 bytes, then 3 fill bytes.
const ByteVector kIndexedExpanded =
    bmp(3, 2, 24, {0,  0,  255, 16, 16, 239, 32,  32,  223, 0, 0, 0,
                   48, 48, 207, 64, 64, 191, 240, 240, 15,  0, 0, 0});

// Rows are filled in by position, so a new field must go where the existing rows still match. An
// input of nothing differs from an empty file: no in.bmp is made at all.
struct CopyCase {
  const char* label;
  std::optional<ByteVector> input;  // nothing: no input file
  std::vector<std::string> arguments;
  int status;
  std::string errors;              // {in}, {out} and {program} stand for the paths
  std::optional<ByteVector> copy;  // nothing: no output file
};

// Lets a failing row be reported by its label instead of as a dump of its bytes.
void PrintTo(const CopyCase& row, std::ostream* out) {
  *out << row.label;
}

// Fills in the paths that are known only once the temporary directory exists. The same function
// serves arguments and expected messages, so both name a file in exactly the same way.
std::string with_paths(std::string text, const std::string& in, const std::string& out) {
  for (const auto& [placeholder, path] : {std::pair<std::string, std::string>{"{in}", in},
                                          {"{out}", out},
                                          {"{program}", QUARVEL_BMPCOPY}}) {
    // Each search begins again at the start of the text, so repeated placeholders are all
    // replaced. The loop ends only because a path does not contain its own placeholder.
    for (std::size_t at; (at = text.find(placeholder)) != std::string::npos;) {
      text.replace(at, placeholder.size(), path);
    }
  }
  return text;
}

class Bmpcopy : public testing::TestWithParam<CopyCase> {};

TEST_P(Bmpcopy, CopiesOrSaysWhyNot) {
  const CopyCase& c = GetParam();
  TempDir dir;
  const std::string in = dir.str() + "/in.bmp";
  const std::string out = dir.str() + "/out.bmp";
  // Skipped for MissingInput, where the program has to find nothing at that path.
  if (c.input) dir.write("in.bmp", *c.input);
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments)
    arguments.push_back(with_paths(argument, in, out));

  const auto result = run_program(QUARVEL_BMPCOPY, arguments, dir.str());

  // The whole error text is compared, so a successful row, which expects an empty one, also fails
  // on a stray warning.
  EXPECT_EQ(result.errors, testing_support::as_shown(with_paths(c.errors, in, out)));
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.output, "");
  // The copy must match byte for byte, header and padding included. A row without one also
  // requires that a run which fails leaves no output file.
  if (c.copy) {
    ASSERT_TRUE(std::filesystem::exists(out));
    EXPECT_EQ(dir.read("out.bmp"), *c.copy);
  } else {
    EXPECT_FALSE(std::filesystem::exists(out)) << "a copy was written";
  }
}

// {program} becomes QUARVEL_BMPCOPY, the very path the test starts, so the message has to name the
// program as it was called.
const std::string kUsage = "usage: {program} IN OUT [FLAGS]\n";

// Flags may be decimal or hexadecimal: 16 and 0x10 both expand the indices. 0xFFFFFFFF still fits
// in 32 bits and goes on to the reader, which refuses the 8-bit depth, while 4294967296 is one too
// many and gets the usage line. The rows expecting that line have a good input file, so only the
// arguments can be the cause. OutputCannotBeCreated asks for a path below in.bmp, which is a file
// and not a directory.
INSTANTIATE_TEST_SUITE_P(
    Cases, Bmpcopy,
    testing::Values(
        CopyCase{"TrueColour", kTrueColour, {"{in}", "{out}"}, 0, "", kTrueColour},
        CopyCase{"IndexedKeepsItsTable", kIndexed, {"{in}", "{out}"}, 0, "", kIndexed},
        CopyCase{"TopDownBecomesBottomUp",
                 bmp(1, -3, 32, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
                 {"{in}", "{out}"},
                 0,
                 "",
                 bmp(1, 3, 32, {9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4})},
        CopyCase{"ExpandedIndices", kIndexed, {"{in}", "{out}", "16"}, 0, "", kIndexedExpanded},
        CopyCase{"HexadecimalFlags", kIndexed, {"{in}", "{out}", "0x10"}, 0, "", kIndexedExpanded},
        CopyCase{"FlagsZero", kTrueColour, {"{in}", "{out}", "0"}, 0, "", kTrueColour},
        CopyCase{"RefusedDepth",
                 kTrueColour,
                 {"{in}", "{out}", "4"},
                 testing_support::kExitFailure,
                 "{in}: Unsupported color depth (24-bit)\n",
                 std::nullopt},
        CopyCase{"EveryFlagBit",
                 kIndexed,
                 {"{in}", "{out}", "0xFFFFFFFF"},
                 testing_support::kExitFailure,
                 "{in}: Unsupported color depth (8-bit)\n",
                 std::nullopt},
        CopyCase{"UnsupportedDepth",
                 bmp(8, 1, 1, {0xAA, 0, 0, 0}, grey_table(2), 2),
                 {"{in}", "{out}"},
                 testing_support::kExitFailure,
                 "{in}: Unsupported color depth (1-bit)\n",
                 std::nullopt},
        CopyCase{"NotABmp",
                 testkit::ByteVector{'h', 'e', 'l', 'l', 'o'},
                 {"{in}", "{out}"},
                 testing_support::kExitFailure,
                 "{in}: not a BMP file (it does not start with BM)\n",
                 std::nullopt},
        CopyCase{"TruncatedPixels",
                 ByteVector(kTrueColour.begin(), kTrueColour.end() - 1),
                 {"{in}", "{out}"},
                 testing_support::kExitFailure,
                 "{in}: truncated BMP file (the pixel array runs past its end)\n",
                 std::nullopt},
        CopyCase{"MissingInput",
                 std::nullopt,
                 {"{in}", "{out}"},
                 testing_support::kExitFailure,
                 "Could not open {in} (No such file or directory)\n",
                 std::nullopt},
        CopyCase{"OutputCannotBeCreated",
                 kTrueColour,
                 {"{in}", "{in}/nowhere/out.bmp"},
                 testing_support::kExitFailure,
                 "Could not open {in}/nowhere/out.bmp (Not a directory)\n",
                 std::nullopt},
        CopyCase{
            "NoArguments", kTrueColour, {}, testing_support::kExitFailure, kUsage, std::nullopt},
        CopyCase{"OneArgument",
                 kTrueColour,
                 {"{in}"},
                 testing_support::kExitFailure,
                 kUsage,
                 std::nullopt},
        CopyCase{"FourArguments",
                 kTrueColour,
                 {"{in}", "{out}", "0", "0"},
                 testing_support::kExitFailure,
                 kUsage,
                 std::nullopt},
        CopyCase{"FlagsWithTrailingText",
                 kTrueColour,
                 {"{in}", "{out}", "16x"},
                 testing_support::kExitFailure,
                 kUsage,
                 std::nullopt},
        CopyCase{"NegativeFlags",
                 kTrueColour,
                 {"{in}", "{out}", "-1"},
                 testing_support::kExitFailure,
                 kUsage,
                 std::nullopt},
        CopyCase{"EmptyFlags",
                 kTrueColour,
                 {"{in}", "{out}", ""},
                 testing_support::kExitFailure,
                 kUsage,
                 std::nullopt},
        CopyCase{"HexPrefixAlone",
                 kTrueColour,
                 {"{in}", "{out}", "0x"},
                 testing_support::kExitFailure,
                 kUsage,
                 std::nullopt},
        CopyCase{"FlagsBeyond32Bits",
                 kTrueColour,
                 {"{in}", "{out}", "4294967296"},
                 testing_support::kExitFailure,
                 kUsage,
                 std::nullopt}),
    [](const testing::TestParamInfo<CopyCase>& row) { return std::string(row.param.label); });

// Every file of the suite as a process: for the files the reader accepts, a
// copy of the committed size and depth and silence; for the rest, the committed
// refusal in one line naming the file and status -1; never a crash (-2) or a
// signal.
std::uint32_t u32_at(const ByteVector& file, std::size_t offset) {
  // Least significant byte first: 2, 1, 0, 0 gives 2 + 256 = 258. Bytes past the end count as 0,
  // so a copy cut short fails a comparison instead of being read out of bounds.
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4 && offset + i < file.size(); ++i) {
    // Widened before the shift, because a byte would be promoted to a signed int, which a shift by
    // 24 can overflow.
    value |= std::uint32_t{file[offset + i]} << (8 * i);
  }
  return value;
}

class BmpcopyOnBmpsuite : public testing::TestWithParam<testing_support::BmpsuiteExpectation> {};

TEST_P(BmpcopyOnBmpsuite, CopiesOrRefusesInOneLine) {
  const testing_support::BmpsuiteExpectation& row = GetParam();
  // The suite is third-party data that may not be installed, so its absence skips the test rather
  // than failing it.
  if (!testing_support::bmpsuite_present()) {
    GTEST_SKIP() << "the BMP suite is not at " << testing_support::bmpsuite_directory();
  }
  TempDir dir;
  // The input is read where the suite lies; only the copy goes into the temporary directory.
  const std::string in = testing_support::bmpsuite_path(row);
  const auto result = run_program(QUARVEL_BMPCOPY, {in, dir.str() + "/out.bmp"}, dir.str());
  if (!row.accepted) {
    EXPECT_EQ(result.errors, testing_support::as_shown(in + ": " + row.refusal + "\n"));
    EXPECT_EQ(result.status, testing_support::kExitFailure);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.bmp"));
    return;
  }
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.status, 0);
  // Stops here if there is no copy, since the header checks below need its bytes.
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "out.bmp"));
  // The copy's own header: biWidth, biHeight, biBitCount and biClrUsed.
  const ByteVector copy = dir.read("out.bmp");
  EXPECT_EQ(u32_at(copy, 18), row.width);
  EXPECT_EQ(u32_at(copy, 22), row.height);
  // biBitCount is only 16 bits wide; the mask drops the two bytes after it, which belong to the
  // next field.
  EXPECT_EQ(u32_at(copy, 28) & 0xFFFF, row.bits);
  if (row.bits == 8) {
    // In an 8-bit BMP a biClrUsed of 0 means the full 256 colours, so both ways of writing a full
    // table are accepted.
    const std::uint32_t declared = u32_at(copy, 46);
    EXPECT_EQ(declared == 0 ? 256 : declared, row.colours);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BmpcopyOnBmpsuite, testing::ValuesIn(testing_support::bmpsuite_expectations()),
    [](const testing::TestParamInfo<testing_support::BmpsuiteExpectation>& row) {
      // gtest needs these names to be unique and made of letters, digits and underscores.
      return testing_support::test_name_of(row.param);
    });

}  // namespace
}  // namespace quarvel
