/*
 * Runs for_each_directory_separator over paths and collects the prefix before each offset it
 * reports, so both the positions and their order are checked. The byte strings show that a
 * separator's value does not count when it is the second byte of a character.
 */
#include "text/directory_separators.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarvel {
namespace {

struct SplitCase {
  const char* name;
  std::string path;
  std::vector<std::string> directories;  // the prefixes before each separator, in order
};

void PrintTo(const SplitCase& c, std::ostream* out) {
  *out << c.name;
}

class DirectorySeparatorsTest : public testing::TestWithParam<SplitCase> {};

TEST_P(DirectorySeparatorsTest, SplitsAtSeparatorsOfTheirOwn) {
  const SplitCase& c = GetParam();
  std::vector<std::string> directories;
  // The callback gets the separator's own offset, so substr(0, at) leaves the separator out:
  // "/x/y" reports 0 and 2, giving "" and "/x".
  for_each_directory_separator(
      c.path, [&](std::size_t at) { directories.push_back(c.path.substr(0, at)); });
  EXPECT_EQ(directories, c.directories);
}

// Bytes pair up from the left: in 81 81 5C the first two form a character and the backslash at 2
// separates, while in 9F 9F 9F 5C the third 9F takes the backslash. 0xEF still leads a pair; 0x80,
// 0xA0 and 0xF0 stand alone.
INSTANTIATE_TEST_SUITE_P(
    Paths, DirectorySeparatorsTest,
    testing::Values(SplitCase{"Slashes", "a/b/c.bmp", {"a", "a/b"}},
                    SplitCase{"BackslashToo", "a\\b/c", {"a", "a\\b"}},
                    SplitCase{"LeadingSeparatorGivesTheEmptyPrefix", "/x/y", {"", "/x"}},
                    SplitCase{"RepeatedSeparators", "a//b", {"a", "a/"}},
                    SplitCase{"TrailingSeparator", "dir/", {"dir"}},
                    SplitCase{"NoSeparator", "name.txt", {}}, SplitCase{"Empty", "", {}},
                    SplitCase{"SecondByteOfACharacterIsNoSeparator", "\x83\\a/b", {"\x83\\a"}},
                    SplitCase{"LeadByteHidesASlash", "a\x83/b", {}},
                    SplitCase{"HighestLeadByte", "\xEF\\a\\b", {"\xEF\\a"}},
                    SplitCase{"LeadByteAsSecondByte", "\x81\x81\\x", {"\x81\x81"}},
                    SplitCase{"OddRunOfLeadBytes", "\x9F\x9F\x9F\\", {}},
                    SplitCase{"LeadByteAtTheEndEndsTheWalk", "a/b\x83", {"a"}},
                    SplitCase{"BytesOutsideTheLeadRangesAreSingle",
                              "\xF0\\x\xA0/y\x80\\z",
                              {"\xF0", "\xF0\\x\xA0", "\xF0\\x\xA0/y\x80"}}),
    [](const testing::TestParamInfo<SplitCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace quarvel
