/*
 * Checks the verdict and the remaining path that contain_output_path gives for paths as an archive
 * spells them. Each table row is one test: the path goes in, and both fields of the result are
 * compared, since a right verdict with a wrongly cut path would still misplace a file.
 */
#include "output/containment.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvel {
namespace {

// The last field is the expected path under every verdict, so a row with a parent reference fills
// it too.
struct ContainmentCase {
  const char* name;
  const char* path;
  Containment verdict;
  const char* extracted_as;
};

void PrintTo(const ContainmentCase& c, std::ostream* out) {
  *out << c.name;
}

class ContainmentTest : public testing::TestWithParam<ContainmentCase> {};

TEST_P(ContainmentTest, DecidesOnArchiveBytes) {
  const ContainmentCase& c = GetParam();
  ContainedPath result = contain_output_path(c.path);
  // The path is added to the message because PrintTo shows only the row's name.
  EXPECT_EQ(result.verdict, c.verdict) << c.path;
  EXPECT_EQ(result.path, c.extracted_as) << c.path;
}

// Prefixes are stripped until none is left: "c:d:/\\e:f" loses "c:", "d:", "/", "\\" and "e:",
// which leaves "f". ".." counts only as a whole component, so "a..b" is a plain name. For "/../x"
// the slash goes, but the verdict is the parent reference, not the reduced prefix.
INSTANTIATE_TEST_SUITE_P(
    Paths, ContainmentTest,
    testing::Values(
        ContainmentCase{"Relative", "a/b.txt", Containment::inside, "a/b.txt"},
        ContainmentCase{"DotsInsideNamesAreNames", "a..b/..c/d..", Containment::inside,
                        "a..b/..c/d.."},
        ContainmentCase{"SingleDotComponents", "./a/./b", Containment::inside, "./a/./b"},
        ContainmentCase{"LeadingSlash", "/etc/passwd", Containment::reduced_absolute, "etc/passwd"},
        ContainmentCase{"UncPrefix", "\\\\server\\share", Containment::reduced_absolute,
                        "server\\share"},
        ContainmentCase{"DriveLetter", "C:\\x", Containment::reduced_absolute, "x"},
        ContainmentCase{"RepeatedDrivePrefixes", "c:d:/\\e:f", Containment::reduced_absolute, "f"},
        ContainmentCase{"SlashThenDrives", "/C:/D:x", Containment::reduced_absolute, "x"},
        ContainmentCase{"DigitIsNoDrive", "1:/x", Containment::inside, "1:/x"},
        ContainmentCase{"DotDotAlone", "..", Containment::parent_reference, ".."},
        ContainmentCase{"DotDotInTheMiddle", "a/../../b", Containment::parent_reference,
                        "a/../../b"},
        ContainmentCase{"DotDotBetweenBackslashes", "a\\..\\b", Containment::parent_reference,
                        "a\\..\\b"},
        ContainmentCase{"DotDotAtTheEnd", "a/..", Containment::parent_reference, "a/.."},
        ContainmentCase{"DotDotAfterAReducedPrefix", "/../x", Containment::parent_reference,
                        "../x"},
        // The second byte of a Shift-JIS character still counts as a separator
        // here: refusing too much is safe.
        ContainmentCase{"SecondByteOfACharacterStillSeparates", "\x83\\..",
                        Containment::parent_reference, "\x83\\.."},
        ContainmentCase{"Empty", "", Containment::inside, ""}),
    [](const testing::TestParamInfo<ContainmentCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace quarvel
