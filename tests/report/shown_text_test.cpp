/*
 * Checks how text is made fit for a terminal: control characters come out as \x and two hex
 * digits, a slash becomes the separator asked for, and bytes from 0x80 up pass through. The table
 * calls shown_text directly and names the separator itself, so both hosts' forms are tested on
 * either host. The last test goes the longer way, through report() and a capture.
 */
#include "report/shown_text.h"

#include <gtest/gtest.h>

#include <string>

#include "report/messages.h"

namespace quarvel {
namespace {

struct ShownCase {
  const char* name;
  std::string text;
  char separator;
  std::string shown;
};

void PrintTo(const ShownCase& c, std::ostream* out) {
  *out << c.name;
}

class ShownTextTest : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownTextTest, ShowsControlCharactersEscapedAndTheHostSeparator) {
  const ShownCase& c = GetParam();
  EXPECT_EQ(shown_text(c.text, c.separator), c.shown);
}

// The ControlsAndDelete input is written in pieces because a hex escape takes in every hex digit
// after it: "\x01b" would be the single character 0x1B, not 0x01 and a b.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShownTextTest,
    testing::Values(ShownCase{"PlainPathUnchanged", "menu/画像/logo.bmp: skipped\n", '/',
                              "menu/画像/logo.bmp: skipped\n"},
                    ShownCase{"WindowsSeparators", "Z:\\tmp\\tree/追加/ファイル.txt", '\\',
                              "Z:\\tmp\\tree\\追加\\ファイル.txt"},
                    // An escape sequence could retitle the window or recolour the
                    // terminal; a tab would shift the listing's columns.
                    ShownCase{"ControlsAndDelete",
                              "a\x01"
                              "b\tc\x1b]0;x\x07\x7f"
                              "d",
                              '/', "a\\x01b\\x09c\\x1b]0;x\\x07\\x7fd"},
                    // A name cannot start a line of its own that passes for a message.
                    ShownCase{"LineBreaksInsideAreEscaped", "x\ny\rz: skipped\n", '/',
                              "x\\x0ay\\x0dz: skipped\n"},
                    ShownCase{"TrailingLineEndsStay", "quarvel v1 by someone\n\n", '/',
                              "quarvel v1 by someone\n\n"},
                    ShownCase{"BytesPastAsciiStay", "ok\x80\x93\xfa.bin", '\\',
                              "ok\x80\x93\xfa.bin"}),
    [](const testing::TestParamInfo<ShownCase>& row) { return std::string(row.param.name); });

TEST(ShownText, MessagesGatheredFromNamesAreShownSafely) {
  std::string gathered;
  {
    MessageCapture capture(gathered);
    report("%s: path leads outside the working directory, skipped\n", "../a\x1b[2Jb");
  }
  // The slash of "../a" depends on the host, hence shown_separator(); the line feed that ends the
  // message stays as it is.
  EXPECT_EQ(gathered, std::string("..") + shown_separator() +
                          "a\\x1b[2Jb: path leads outside the working directory, skipped\n");
}

}  // namespace
}  // namespace quarvel
