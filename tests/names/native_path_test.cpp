/*
 * Checks the rewriting of Cygwin-style paths into paths with a drive letter. The table drives
 * to_native_path, which gives the same answer on every host, so each row has a single expected
 * text. The last test goes through host_path_from_user, whose answer depends on the host, and
 * therefore picks its expectation at run time.
 */
#include "names/native_path.h"

#include <gtest/gtest.h>

#include <string>

#include "host/host.h"

namespace quarvel {
namespace {

// One conversion; a row whose two paths are equal states that the path must come back unchanged.
struct NativePathCase {
  const char* label;
  std::string given;
  std::string native;
};

// Prints the path quoted and escaped, so NUL and non-ASCII bytes stay readable in a failure.
void PrintTo(const NativePathCase& c, std::ostream* out) {
  *out << testing::PrintToString(c.given);
}

class ToNativePathTest : public testing::TestWithParam<NativePathCase> {};

TEST_P(ToNativePathTest, ConvertsCygwinForms) {
  const NativePathCase& c = GetParam();
  EXPECT_EQ(to_native_path(c.given), c.native) << c.given;
}

// The drive must be a single character: "/cygdrive/c/work/a.txt" loses "/cygdrive/" and "c"
// becomes "c:", but in "/cygdrive/cd/x" the component has two characters and the path stays. The
// short form also needs the slash after the letter, so "/c/" becomes "c:/" while "/c" stays;
// "/cygdrive/c" converts without one. The NUL row passes its length, 13, because a plain literal
// would stop at the NUL and test only "a".
INSTANTIATE_TEST_SUITE_P(
    Paths, ToNativePathTest,
    testing::Values(
        NativePathCase{"Relative", "work/a.txt", "work/a.txt"},
        NativePathCase{"DriveLetterPath", "c:/work/a.txt", "c:/work/a.txt"},
        NativePathCase{"CygdrivePath", "/cygdrive/c/work/a.txt", "c:/work/a.txt"},
        NativePathCase{"UppercaseDrive", "/cygdrive/D/work", "D:/work"},
        NativePathCase{"DriveAlone", "/cygdrive/c", "c:"},
        // Only the leading form converts: a "cygdrive" later on is a name.
        NativePathCase{"CygdriveLaterIsAName", "/cygdrive/c/x/cygdrive/y", "c:/x/cygdrive/y"},
        NativePathCase{"CygdriveInsideAName", "/cygdrive/z/games/cygdrive-old/data.qvx",
                       "z:/games/cygdrive-old/data.qvx"},
        NativePathCase{"CygdriveTwice", "/cygdrive/cygdrive/x", "/cygdrive/cygdrive/x"},
        NativePathCase{"CygdriveDirectoryName", "/cygdrive/c/cygdrivex/y", "c:/cygdrivex/y"},
        NativePathCase{"LongDriveName", "/cygdrive/cd/x", "/cygdrive/cd/x"},
        NativePathCase{"CygdriveLaterInThePath", "/home/cygdrive/x", "/home/cygdrive/x"},
        NativePathCase{"ShortFormWithCygdriveLater", "/x/cygdrive/c/y", "x:/cygdrive/c/y"},
        NativePathCase{"ShortForm", "/c/work/a.txt", "c:/work/a.txt"},
        NativePathCase{"ShortFormRoot", "/c/", "c:/"},
        NativePathCase{"ShortFormDigit", "/1/x", "1:/x"},
        NativePathCase{"ShortFormWithoutSlash", "/c", "/c"}, NativePathCase{"Root", "/", "/"},
        NativePathCase{"UncPath", "//server/share/a.txt", "//server/share/a.txt"},
        NativePathCase{"TwoLetterDirectory", "/ab/c", "/ab/c"},
        NativePathCase{"PosixPath", "/usr/local", "/usr/local"}, NativePathCase{"Empty", "", ""},
        // Without a leading slash nothing is looked at.
        NativePathCase{"NoLeadingSlash", "x/cygdrive/c/\x83\\", "x/cygdrive/c/\x83\\"},
        NativePathCase{"NulByte", std::string("a\0/cygdrive/c", 13),
                       std::string("a\0/cygdrive/c", 13)},
        // No drive letter: an ordinary path.
        NativePathCase{"NothingAfterCygdrive", "/cygdrive/", "/cygdrive/"},
        NativePathCase{"NoDriveAfterCygdrive", "/cygdrive//x", "/cygdrive//x"},
        NativePathCase{"CygdriveAlone", "/cygdrive", "/cygdrive"}),
    [](const testing::TestParamInfo<NativePathCase>& row) { return std::string(row.param.label); });

TEST(HostPathFromUserTest, ConvertsOnlyWhereTheHostHasDriveLetters) {
  const std::string converted = host_path_from_user("/cygdrive/c/in.qvx");
  // Asks the same question as the code under test, so the test holds on either kind of host; the
  // relative path below has one answer on both.
  EXPECT_EQ(converted, host::converts_cygwin_paths() ? "c:/in.qvx" : "/cygdrive/c/in.qvx");
  EXPECT_EQ(host_path_from_user("data/in.qvx"), "data/in.qvx");
}

}  // namespace
}  // namespace quarvel
