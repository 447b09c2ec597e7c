/*
 * Checks the conversion of Cygwin paths to drive-letter paths, from the inside out. One table
 * covers to_native_path, which works the same on every host; a second covers replace_all, the
 * in-place text replacement, including what happens when a removal joins its surroundings into a
 * new match. The last test covers host_path_from_user, whose result depends on whether the host
 * converts such paths at all.
 */
#include "support/native_path.h"

#include <gtest/gtest.h>

#include <string>

#include "support/host/host.h"

namespace quarvel {
namespace {

struct NativePathCase {
  const char* label;
  std::string given;
  std::string native;
};

// Printed through PrintToString because some rows hold a NUL or bytes that are not text, which it
// shows as escapes.
void PrintTo(const NativePathCase& c, std::ostream* out) {
  *out << testing::PrintToString(c.given);
}

class ToNativePathTest : public testing::TestWithParam<NativePathCase> {};

// The expected results follow from two steps. Every "/cygdrive" is removed, wherever it stands,
// and if there was one, the character behind the leading slash becomes the drive:
// "/home/cygdrive/x" turns into "/home/x" and then "h:ome/x". Without a "/cygdrive", only a single
// character between two slashes counts as a drive, so "/c/work/a.txt" converts while "/c" and
// "/ab/c" stay.
TEST_P(ToNativePathTest, ConvertsCygwinForms) {
  const NativePathCase& c = GetParam();
  EXPECT_EQ(to_native_path(c.given), c.native) << c.given;
}

// These rows pin down odd results too, such as "c:d/x" for "/cygdrive/cd/x"; tidying the
// conversion would change them. The NUL row passes its length of 13, since a plain literal would
// end at the NUL and test only "a".
INSTANTIATE_TEST_SUITE_P(
    Paths, ToNativePathTest,
    testing::Values(NativePathCase{"Relative", "work/a.txt", "work/a.txt"},
                    NativePathCase{"DriveLetterPath", "c:/work/a.txt", "c:/work/a.txt"},
                    NativePathCase{"CygdrivePath", "/cygdrive/c/work/a.txt", "c:/work/a.txt"},
                    NativePathCase{"UppercaseDrive", "/cygdrive/D/work", "D:/work"},
                    NativePathCase{"DriveAlone", "/cygdrive/c", "c:"},
                    NativePathCase{"EveryCygdriveRemoved", "/cygdrive/c/x/cygdrive/y", "c:/x/y"},
                    NativePathCase{"CygdriveTwice", "/cygdrive/cygdrive/x", "x:"},
                    NativePathCase{"CygdriveInsideAName", "/cygdrive/c/cygdrivex/y", "c:x/y"},
                    NativePathCase{"LongDriveName", "/cygdrive/cd/x", "c:d/x"},
                    NativePathCase{"CygdriveLaterInThePath", "/home/cygdrive/x", "h:ome/x"},
                    NativePathCase{"ShortFormWithCygdriveLater", "/x/cygdrive/c/y", "x:/c/y"},
                    NativePathCase{"ShortForm", "/c/work/a.txt", "c:/work/a.txt"},
                    NativePathCase{"ShortFormRoot", "/c/", "c:/"},
                    NativePathCase{"ShortFormDigit", "/1/x", "1:/x"},
                    NativePathCase{"ShortFormWithoutSlash", "/c", "/c"},
                    NativePathCase{"Root", "/", "/"},
                    NativePathCase{"UncPath", "//server/share/a.txt", "//server/share/a.txt"},
                    NativePathCase{"TwoLetterDirectory", "/ab/c", "/ab/c"},
                    NativePathCase{"PosixPath", "/usr/local", "/usr/local"},
                    NativePathCase{"Empty", "", ""},
                    // Without a leading slash nothing is looked at.
                    NativePathCase{"NoLeadingSlash", "x/cygdrive/c/\x83\\", "x/cygdrive/c/\x83\\"},
                    NativePathCase{"NulByte", std::string("a\0/cygdrive/c", 13),
                                   std::string("a\0/cygdrive/c", 13)},
                    // Too little is left for a drive letter: the path stays as
                    // the removal made it and can only fail to open.
                    NativePathCase{"NothingAfterCygdrive", "/cygdrive/", "/"},
                    NativePathCase{"NothingLeft", "/cygdrive/cygdrive", ""}),
    [](const testing::TestParamInfo<NativePathCase>& row) { return std::string(row.param.label); });

struct Replacement {
  const char* label;
  std::string text;
  std::string what;
  // May be empty, which turns the replacement into a removal.
  std::string with;
  std::string result;
};

void PrintTo(const Replacement& c, std::ostream* out) {
  *out << testing::PrintToString(c.text) << " " << c.what << " -> " << c.with;
}

class ReplaceAllTest : public testing::TestWithParam<Replacement> {};

TEST_P(ReplaceAllTest, ReplacesEveryOccurrenceOnce) {
  const Replacement& c = GetParam();
  // A copy, because replace_all edits its argument and the parameter is const.
  std::string text = c.text;
  replace_all(text, c.what, c.with);
  EXPECT_EQ(text, c.result);
}

// The search resumes where the inserted text ends. Removing "/cygdrive" at 0 from
// "/cygdrive/cygdrive/x" leaves the position at 0, where the second one now starts, so it goes
// too. In "aabb" the match is at 1; after its removal the search goes on from 1 and sees only "b",
// so the "ab" now starting at 0 stays.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReplaceAllTest,
    testing::Values(Replacement{"LongerReplacement", "a.b.c", ".", "::", "a::b::c"},
                    Replacement{"NoOccurrence", "abc", "x", "y", "abc"},
                    Replacement{"EmptyText", "", "x", "y", ""},
                    Replacement{"RemovesAll", "xx", "x", "", ""},
                    Replacement{"Adjacent", "abcabc", "abc", "z", "zz"},
                    // Inserted text is never searched again.
                    Replacement{"InsertedTextNotSearched", "aXa", "a", "aa", "aaXaa"},
                    Replacement{"ReplacementContainsSearch", "x", "x", "xx", "xx"},
                    // A removal that brings an occurrence to the search
                    // position removes that one too...
                    Replacement{"RemovalBringsOccurrence", "/cygdrive/cygdrive/x", "/cygdrive", "",
                                "/x"},
                    // ...but one formed across it, starting before, stays.
                    Replacement{"OccurrenceFormedAcrossStays", "aabb", "ab", "", "ab"}),
    [](const testing::TestParamInfo<Replacement>& row) { return std::string(row.param.label); });

// std::string::find reports an empty text at every position, so a plain find-and-replace loop
// would insert without end.
TEST(ReplaceAllTest, EmptySearchTextChangesNothing) {
  std::string text = "abc";
  replace_all(text, "", "x");
  EXPECT_EQ(text, "abc");
}

// The expectation asks the host the same question, so the test holds on both kinds of host. A
// relative path comes back unchanged on either.
TEST(HostPathFromUserTest, ConvertsOnlyWhereTheHostHasDriveLetters) {
  const std::string converted = host_path_from_user("/cygdrive/c/in.qvx");
  EXPECT_EQ(converted, host::converts_cygwin_paths() ? "c:/in.qvx" : "/cygdrive/c/in.qvx");
  EXPECT_EQ(host_path_from_user("data/in.qvx"), "data/in.qvx");
}

}  // namespace
}  // namespace quarvel
