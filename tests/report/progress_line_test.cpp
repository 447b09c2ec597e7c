/*
 * Checks the status line that format_progress_line builds from a ProgressSnapshot and a width in
 * columns. One parameterized test runs a table of rows that share the same counts, bytes and time,
 * so a row's result depends on its entry name, separator and width alone. Single tests then cover
 * an entry's percentage, the byte units and a zero elapsed time. The tests share no state and can
 * run in any order.
 */
#include "report/progress_line.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvel {
namespace {

struct LineCase {
  const char* name;
  std::string entry_name;
  std::size_t width;
  std::string text;
  // Counted apart from the length of the text in bytes: the five wide characters of 画像/ボタン.bmp
  // take three UTF-8 bytes each but two columns, so that whole line is 54 bytes and 49 columns.
  std::size_t columns;
  // Entry names are given with '/', and this is what the line shows in its place; rows that leave
  // it out expect the name's own slashes.
  char separator = '/';
};

// GoogleTest finds this by argument-dependent lookup and names the row in a failure, where it
// would otherwise dump the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* out) {
  *out << c.name;
}

class ProgressLineTest : public testing::TestWithParam<LineCase> {};

// 3 of 10 entries, 3 MiB in two seconds.
TEST_P(ProgressLineTest, FitsTheWidthAndShowsOnlyPrintableText) {
  const LineCase& c = GetParam();
  // The elapsed time is in nanoseconds: 3 MiB over 2 s gives the 1.5 MiB/s in the rows.
  const ProgressSnapshot progress{3, 10, 3u << 20, 2'000'000'000, c.entry_name, c.separator};
  // A cut name needs at least ten columns, "..." and seven more. At width 44 the full counts and
  // their comma take 34 and leave exactly ten; at 43 only nine remain, so the rate goes instead.
  const StatusText line = format_progress_line(progress, c.width);
  EXPECT_EQ(line.text, c.text);
  EXPECT_EQ(line.columns, c.columns);
  EXPECT_LE(line.columns, c.width);
}

// "3/10 entries, 3.0 MiB, 1.5 MiB/s" is 32 columns.
INSTANTIATE_TEST_SUITE_P(
    Lines, ProgressLineTest,
    testing::Values(
        LineCase{"WholeName", "menu/logo.bmp", 80,
                 "3/10 entries, 3.0 MiB, 1.5 MiB/s, menu/logo.bmp", 47},
        LineCase{"NameExactlyFits", "menu/logo.bmp", 47,
                 "3/10 entries, 3.0 MiB, 1.5 MiB/s, menu/logo.bmp", 47},
        LineCase{"LongNameLosesItsStart", "menu/logo.bmp", 44,
                 "3/10 entries, 3.0 MiB, 1.5 MiB/s, ...ogo.bmp", 44},
        // A narrow terminal gives up the rate, then the bytes, then the
        // name ("3/10 entries, 3.0 MiB" is 21 columns, "3/10 entries" 12).
        LineCase{"NarrowDropsTheRateFirst", "menu/logo.bmp", 43,
                 "3/10 entries, 3.0 MiB, menu/logo.bmp", 36},
        LineCase{"NarrowerDropsTheBytes", "menu/logo.bmp", 32, "3/10 entries, menu/logo.bmp", 27},
        LineCase{"NarrowerStillCutsTheName", "menu/logo.bmp", 24, "3/10 entries, ...ogo.bmp", 24},
        LineCase{"NarrowestKeepsTheCounts", "menu/logo.bmp", 23, "3/10 entries", 12},
        LineCase{"ShortNameFitsWhereALongOneWouldNot", "x", 31, "3/10 entries, 3.0 MiB, x", 24},
        LineCase{"CountsDoNotFit", "x", 11, "", 0},
        LineCase{"NoName", "", 80, "3/10 entries, 3.0 MiB, 1.5 MiB/s", 32},
        LineCase{"NoNameDropsTheRate", "", 31, "3/10 entries, 3.0 MiB", 21},
        // 画像/ボタン.bmp: five wide characters, counted as ten columns.
        LineCase{"WideCharactersCountTwice", "画像/ボタン.bmp", 80,
                 "3/10 entries, 3.0 MiB, 1.5 MiB/s, 画像/ボタン.bmp", 34 + 10 + 5},
        LineCase{"WindowsShowsBackslashes", "画像/ボタン.bmp", 80,
                 "3/10 entries, 3.0 MiB, 1.5 MiB/s, 画像\\ボタン.bmp", 34 + 10 + 5, '\\'},
        LineCase{"CutNeverSplitsACharacter", "画像/ボタン.bmp", 34 + 3 + 7,
                 "3/10 entries, 3.0 MiB, 1.5 MiB/s, ...ン.bmp", 34 + 3 + 6},
        // Escape sequences in a name could move the cursor or retitle the
        // window; bytes that do not decode could start one on some terminals.
        LineCase{"ControlBytesShowAsQuestionMarks", "a\x1b]0;pwned\x07\tb\x7f", 80,
                 "3/10 entries, 3.0 MiB, 1.5 MiB/s, a?]0;pwned??b?", 48},
        LineCase{"C1ControlsShowAsQuestionMarks",
                 "a\xc2\x9b"
                 "31mb",
                 80, "3/10 entries, 3.0 MiB, 1.5 MiB/s, a??31mb", 41},
        LineCase{"UndecodableBytesShowAsQuestionMarks", "ok\x80\x93\xfa.bin", 80,
                 "3/10 entries, 3.0 MiB, 1.5 MiB/s, ok???.bin", 43},
        LineCase{"OverlongAndSurrogateFormsShowAsQuestionMarks", "\xc0\xaf\xed\xa0\x80", 80,
                 "3/10 entries, 3.0 MiB, 1.5 MiB/s, ?????", 39}),
    [](const testing::TestParamInfo<LineCase>& row) { return std::string(row.param.name); });

// A large entry's share written follows its name and is cut with it, the
// share kept.
TEST(ProgressLine, LargeEntryShowsItsShareAfterItsName) {
  ProgressSnapshot progress{0, 1, 3u << 20, 2'000'000'000, "big/huge.bin"};
  progress.entry_percent = 42;
  EXPECT_EQ(format_progress_line(progress, 80).text,
            "0/1 entries, 3.0 MiB, 1.5 MiB/s, big/huge.bin 42%");
  // "0/1 entries, " takes 13 of the 24 columns and " 42%" four, which leaves seven for the name:
  // "..." and ".bin".
  EXPECT_EQ(format_progress_line(progress, 24).text, "0/1 entries, ....bin 42%");
  // The percentage is still 42 here, but without a name it is not shown.
  progress.name = "";
  EXPECT_EQ(format_progress_line(progress, 80).text, "0/1 entries, 3.0 MiB, 1.5 MiB/s");
}

TEST(ProgressLine, ByteCountsUseBinaryUnits) {
  EXPECT_EQ(format_byte_count(0), "0 B");
  EXPECT_EQ(format_byte_count(1023), "1023 B");
  EXPECT_EQ(format_byte_count(1024), "1.0 KiB");
  EXPECT_EQ(format_byte_count(1536), "1.5 KiB");
  EXPECT_EQ(format_byte_count(5ull << 30), "5.0 GiB");
  // The largest 64-bit count is one byte short of 16 EiB and rounds up to it.
  EXPECT_EQ(format_byte_count(~0ull), "16.0 EiB");
}

TEST(ProgressLine, RateIsZeroBeforeAnyTimePassed) {
  // With zero nanoseconds elapsed there is nothing to divide by, so 100 bytes still give a rate of
  // 0 B/s.
  const StatusText line = format_progress_line({1, 1, 100, 0, ""}, 80);
  EXPECT_EQ(line.text, "1/1 entries, 100 B, 0 B/s");
}

}  // namespace
}  // namespace quarvel
