/*
 * Checks how paths are taken apart and lowercased when they are byte strings in a double-byte
 * encoding, where the second byte of a character can look like a backslash, a slash or a capital
 * letter. One table runs each path through the prefix, file name and extension functions; another
 * runs texts through to_lowercase. A final loop covers the high bytes one at a time.
 */
#include "names/path_names.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvel {
namespace {

// Usually prefix and extension joined give the path again; LeadByteInExtension is the one row
// where they do not.
struct PathPieces {
  const char* label;
  std::string path;
  std::string prefix;
  std::string filename;
  std::string extension;
};

void PrintTo(const PathPieces& c, std::ostream* out) {
  *out << testing::PrintToString(c.path);
}

class PathPiecesTest : public testing::TestWithParam<PathPieces> {};

// Each function is compared on its own because they disagree about a backslash behind a lead byte,
// so one result cannot be derived from the others.
TEST_P(PathPiecesTest, TakesThePathApart) {
  const PathPieces& c = GetParam();
  EXPECT_EQ(get_file_prefix(c.path), c.prefix) << c.path;
  EXPECT_EQ(get_filename(c.path), c.filename) << c.path;
  EXPECT_EQ(get_file_extension(c.path), c.extension) << c.path;
}

// In "file.\x83\\x" the prefix function takes the backslash for a separator, so the dot seems to
// belong to a directory and nothing is cut off. The extension function reads \x83 and the
// backslash as one character, finds no separator after the dot and returns everything from the dot
// on. A leading dot counts as the start of an extension, so ".hidden" has an empty prefix.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathPiecesTest,
    testing::Values(
        PathPieces{"Nested", "dir/sub/file.ext", "dir/sub/file", "file.ext", ".ext"},
        PathPieces{"TwoDots", "a.b.c", "a.b", "a.b.c", ".c"},
        PathPieces{"DotInDirectory", "dir.d/file", "dir.d/file", "file", ""},
        PathPieces{"DotsInBoth", "a.b/c.d", "a.b/c", "c.d", ".d"},
        PathPieces{"BackslashSeparator", "dir\\x.y", "dir\\x", "x.y", ".y"},
        PathPieces{"HiddenInDirectory", "dir/.hidden", "dir/", ".hidden", ".hidden"},
        PathPieces{"Hidden", ".hidden", "", ".hidden", ".hidden"},
        PathPieces{"TrailingDot", "file.", "file", "file.", "."},
        PathPieces{"NoExtension", "file", "file", "file", ""},
        PathPieces{"TrailingSeparator", "dir/", "dir/", "", ""},
        PathPieces{"Empty", "", "", "", ""},
        PathPieces{"DotBeforeBackslash", "a.b\\c", "a.b\\c", "c", ""},
        // A backslash that is the second byte of a character hides
        // from the file name, not from the prefix, which then keeps
        // the whole path.
        PathPieces{"LeadByteHidesBackslash", "dir/\x83\\name", "dir/\x83\\name", "\x83\\name", ""},
        PathPieces{"LeadByteInExtension", "file.\x83\\x", "file.\x83\\x", "file.\x83\\x",
                   ".\x83\\x"},
        PathPieces{"LeadByteBeforeExtension", "d/\x83\\.bmp", "d/\x83\\", "\x83\\.bmp", ".bmp"},
        PathPieces{"LeadE0HidesSlash", "a/\xE0/b", "a/\xE0/b", "\xE0/b", ""},
        // A lead byte at the very end has no second byte to hide.
        PathPieces{"LeadByteAtTheEnd", "dir/x.\x9F", "dir/x", "x.\x9F", ".\x9F"},
        // Bytes outside the lead ranges are single bytes, 0x5C after
        // them a separator.
        PathPieces{"ByteF0IsSingle", "a\xF0\\b.c", "a\xF0\\b", "b.c", ".c"},
        PathPieces{"Byte80IsSingle", "a\x80\\b", "a\x80\\b", "b", ""}),
    [](const testing::TestParamInfo<PathPieces>& row) { return std::string(row.param.label); });

struct Lowering {
  const char* label;
  std::string text;
  std::string lowered;
};

void PrintTo(const Lowering& c, std::ostream* out) {
  *out << testing::PrintToString(c.text);
}

class ToLowercaseTest : public testing::TestWithParam<Lowering> {};

TEST_P(ToLowercaseTest, LowersOnlySingleByteAsciiLetters) {
  const Lowering& c = GetParam();
  EXPECT_EQ(to_lowercase(c.text), c.lowered) << c.text;
}

// In "\x83\x41\x41" the lead byte claims the first 0x41, which must stay or the character would
// turn into another; the second 0x41 is a plain "A" and becomes 0x61. After 0xF0, which leads
// nothing here, the 0x41 is lowered. The characters "@[`{" sit directly beside the letter ranges
// and catch bounds that are off by one.
INSTANTIATE_TEST_SUITE_P(
    Texts, ToLowercaseTest,
    testing::Values(Lowering{"Uppercase", "FILE.BMP", "file.bmp"},
                    Lowering{"Extension", ".Bmp", ".bmp"}, Lowering{"Empty", "", ""},
                    Lowering{"NeighboursOfLetters", "@[`{az09", "@[`{az09"},
                    Lowering{"SecondByteKept", "\x83\x41", "\x83\x41"},
                    Lowering{"LetterAfterCharacter", "\x83\x41\x41", "\x83\x41\x61"},
                    Lowering{"LastLeadRange", "\xEF\x5A", "\xEF\x5A"},
                    Lowering{"LeadByteAtTheEnd", "AB\x83", "ab\x83"},
                    // Not lead bytes: the letter after them is a character of
                    // its own; the bytes themselves never change.
                    Lowering{"NonLeadHighBytes", "\xF0\x41\xA0\x42\xC4\xDF\xFF",
                             "\xF0\x61\xA0\x62\xC4\xDF\xFF"},
                    Lowering{"NulByte", std::string("A\0B", 3), std::string("a\0b", 3)}),
    [](const testing::TestParamInfo<Lowering>& row) { return std::string(row.param.label); });

// Each byte stands alone, so a lead byte has no second byte to claim and must still come back
// unchanged.
TEST(ToLowercaseTest, LeavesEveryByteFromTheHighHalfAlone) {
  // The counter is an int because an 8-bit one would wrap after 0xFF and the loop would not end.
  for (int value = 0x80; value <= 0xFF; ++value) {
    const std::string text(1, static_cast<char>(value));
    EXPECT_EQ(to_lowercase(text), text) << value;
  }
}

}  // namespace
}  // namespace quarvel
