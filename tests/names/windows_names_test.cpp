/*
 * Checks how single names and whole paths are judged by Windows naming rules, and how Latin-1
 * bytes are turned into UTF-8. A table of components drives one parameterized test, one row per
 * name. The path test expects the same problem values, together with the component that caused
 * them. The conversion test stands apart and runs through every byte value.
 */
#include "names/windows_names.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvel {
namespace {

using Problem = WindowsNameProblem;

// The label becomes part of the gtest test name, so it must be unique in the table and hold only
// letters and digits. The component is written as UTF-8 bytes.
struct NameCase {
  const char* label;
  std::string component;
  Problem problem;
};

// gtest finds this through the namespace of its argument, so it has to stay beside the struct.
void PrintTo(const NameCase& c, std::ostream* out) {
  *out << c.label;
}

class WindowsNameProblemTest : public testing::TestWithParam<NameCase> {};

TEST_P(WindowsNameProblemTest, TellsWhatWindowsWouldMakeOfTheName) {
  EXPECT_EQ(windows_name_problem(GetParam().component), GetParam().problem);
}

// Device names match in either case and with any extension: "con  .log" is judged as "con". A port
// takes exactly one digit, 0 and the superscript ¹ (C2 B9) included, so "LPT10" and "COM" pass.
// "CON." breaks two rules, and the trailing dot is the one reported.
INSTANTIATE_TEST_SUITE_P(
    Names, WindowsNameProblemTest,
    testing::Values(
        NameCase{"PlainName", "readme.txt", Problem::none}, NameCase{"Empty", "", Problem::none},
        NameCase{"CurrentDirectory", ".", Problem::none},
        NameCase{"LeadingDotAndSpace", " .hidden", Problem::none},
        NameCase{"Japanese", "\xE7\x94\xBB\xE5\x83\x8F.bmp", Problem::none},
        NameCase{"Console", "CON", Problem::device_name},
        NameCase{"DeviceInLowerCase", "nul", Problem::device_name},
        NameCase{"DeviceWithExtension", "Aux.txt", Problem::device_name},
        NameCase{"DeviceWithTwoExtensions", "prn.tar.gz", Problem::device_name},
        NameCase{"DeviceWithSpacesBeforeTheExtension", "con  .log", Problem::device_name},
        NameCase{"FirstSerialPort", "COM1", Problem::device_name},
        NameCase{"LastPrinterPort", "lpt9.dat", Problem::device_name},
        NameCase{"PortWithSuperscriptDigit", "COM\xC2\xB9", Problem::device_name},
        NameCase{"PortZero", "COM0", Problem::device_name},
        NameCase{"PrinterPortZeroWithExtension", "lpt0.txt", Problem::device_name},
        NameCase{"ConsoleInput", "CONIN$", Problem::device_name},
        NameCase{"ConsoleOutput", "CONOUT$", Problem::device_name},
        NameCase{"ConsoleOutputWithExtension", "conout$.txt", Problem::device_name},
        NameCase{"ConsoleInputWithSpacesBeforeTheExtension", "ConIn$ .log", Problem::device_name},
        NameCase{"ConsoleWithoutTheDollarIsNoDevice", "CONOUT.txt", Problem::none},
        NameCase{"ConsoleNameInsideAName", "CONOUT$X", Problem::none},
        NameCase{"TwoDigitPortIsNoDevice", "LPT10", Problem::none},
        NameCase{"PortWithoutNumber", "COM", Problem::none},
        NameCase{"DeviceNameInsideAName", "CONSOLE.txt", Problem::none},
        NameCase{"DeviceNameAfterADot", "x.CON", Problem::none},
        NameCase{"AlternateDataStream", "file.txt:hidden", Problem::reserved_character},
        NameCase{"ColonAlone", ":", Problem::reserved_character},
        NameCase{"Question", "why?", Problem::reserved_character},
        NameCase{"Star", "*.bmp", Problem::reserved_character},
        NameCase{"Pipe", "a|b", Problem::reserved_character},
        NameCase{"Quote", "say\"hi\"", Problem::reserved_character},
        NameCase{"AngleBrackets", "<a>", Problem::reserved_character},
        NameCase{"ControlCharacter", "tab\there", Problem::reserved_character},
        // Only a name that is no CP932, taken as Latin-1, can hold one.
        NameCase{"Backslash", "\xC3\xAB\\.txt", Problem::reserved_character},
        NameCase{"TrailingDot", "name.", Problem::trailing_dot_or_space},
        NameCase{"TrailingSpace", "name ", Problem::trailing_dot_or_space},
        NameCase{"TwoDots", "..", Problem::trailing_dot_or_space},
        NameCase{"DeviceWithTrailingDot", "CON.", Problem::trailing_dot_or_space}),
    [](const testing::TestParamInfo<NameCase>& row) { return std::string(row.param.label); });

TEST(WindowsPathProblemTest, NamesTheFirstComponentWithAProblem) {
  const WindowsPathProblem device = windows_path_problem("docs/sub/aux.txt/x");
  EXPECT_EQ(device.problem, Problem::device_name);
  EXPECT_EQ(device.component, "aux.txt");

  // Both components are bad, and the earlier one wins: "a." is reported, "b:c" is not.
  const WindowsPathProblem first = windows_path_problem("a./b:c");
  EXPECT_EQ(first.problem, Problem::trailing_dot_or_space);
  EXPECT_EQ(first.component, "a.");

  const WindowsPathProblem last = windows_path_problem("a/b/c:d");
  EXPECT_EQ(last.problem, Problem::reserved_character);
  EXPECT_EQ(last.component, "c:d");

  EXPECT_EQ(windows_path_problem("a//./b/c.txt").problem, Problem::none);
  EXPECT_EQ(windows_path_problem("").problem, Problem::none);
}

TEST(Latin1AsUtf8Test, EveryByteBecomesTheCharacterOfItsValue) {
  std::string all;
  // The counter is an int because an eight-bit one would wrap before 256 and never end the loop.
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  std::string out = "kept:";
  append_latin1_as_utf8(all, out);
  // 5 bytes of "kept:", 128 ASCII characters of one byte and 128 others of two make 389. It is an
  // ASSERT because substr throws when its start lies past the end.
  ASSERT_EQ(out.size(), 5u + 128u + 2u * 128u);
  EXPECT_EQ(out.substr(0, 5 + 128), "kept:" + all.substr(0, 128));
  EXPECT_EQ(out.substr(5 + 128, 4), "\u0080\u0081");
  EXPECT_EQ(out.substr(out.size() - 4), "\u00FE\u00FF");
}

}  // namespace
}  // namespace quarvel
