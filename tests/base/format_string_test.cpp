#include "base/format_string.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace quarvel {
namespace {

TEST(FormatStringTest, FormatsTheConvertersSuffixes) {
  EXPECT_EQ(format_string("+x%dy%d", 12, 340), "+x12y340");
  EXPECT_EQ(format_string("+x%dy%d", -3, 0), "+x-3y0");
  EXPECT_EQ(format_string("+%03d", 7), "+007");
  // The width is a minimum, not a limit.
  EXPECT_EQ(format_string("+%03d", 1234), "+1234");
  EXPECT_EQ(format_string("+%03d", 2147483647), "+2147483647");
}

TEST(FormatStringTest, GivesTextOfAnyLength) {
  const std::string long_text(100000, 'q');
  EXPECT_EQ(format_string("<%s>", long_text.c_str()), "<" + long_text + ">");
  const std::string padded = format_string("%70000d|", 5);
  ASSERT_EQ(padded.size(), 70001u);
  EXPECT_EQ(padded.substr(69999), "5|");
  EXPECT_EQ(padded.find_first_not_of(' '), 69999u);
}

TEST(FormatStringTest, GroupsDigitsByThrees) {
  EXPECT_EQ(grouped_digits(0), "0");
  EXPECT_EQ(grouped_digits(999), "999");
  EXPECT_EQ(grouped_digits(1000), "1,000");
  EXPECT_EQ(grouped_digits(262144), "262,144");
  EXPECT_EQ(grouped_digits(510783127), "510,783,127");
  EXPECT_EQ(grouped_digits(UINT64_MAX), "18,446,744,073,709,551,615");
}

TEST(FormatStringTest, EmptyTextStaysEmpty) {
  EXPECT_EQ(format_string("%s", ""), "");
  // A zero character ends the text, as in any C string.
  EXPECT_EQ(format_string("ab%cde", 0), "ab");
}

TEST(FormatStringTest, RefusedFormatGivesEmptyString) {
  // A wide character the "C" locale cannot write makes the C library report an
  // error instead of a length.
  const wchar_t unwritable[] = {0x3042, 0};
  if (std::snprintf(nullptr, 0, "%ls", unwritable) >= 0) {
    GTEST_SKIP() << "this C library writes U+3042 in the current locale";
  }
  EXPECT_EQ(format_string("x%lsy", unwritable), "");
}

}  // namespace
}  // namespace quarvel
