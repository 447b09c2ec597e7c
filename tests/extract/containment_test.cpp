/*
 * Checks how an archive path is judged and rewritten before it is used for output. Each table row
 * runs as its own test, passing its path to contain_output_path and comparing both the verdict and
 * the returned path. Relative paths come back unchanged, absolute ones lose their leading
 * separators and drive prefixes, and a ".." component gives parent_reference.
 */
#include "extract/containment.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

struct ContainmentCase {
  const char* path;
  Containment verdict;
  // Compared for refused paths too: "/../x" is reduced to "../x" and still gets parent_reference.
  const char* extracted_as;
};

class ContainmentTest : public testing::TestWithParam<ContainmentCase> {};

TEST_P(ContainmentTest, DecidesOnArchiveBytes) {
  const ContainmentCase& c = GetParam();
  ContainedPath result = contain_output_path(c.path);
  EXPECT_EQ(result.verdict, c.verdict) << c.path;
  EXPECT_EQ(result.path, c.extracted_as) << c.path;
}

// Prefixes are removed until none is left: "c:d:/\e:f" loses "c:", "d:", both separators and "e:",
// leaving "f". Only a letter makes a drive, so "1:/x" stays, and dots within a longer name such as
// "a..b" are harmless.
INSTANTIATE_TEST_SUITE_P(
    Paths, ContainmentTest,
    testing::Values(ContainmentCase{"a/b.txt", Containment::inside, "a/b.txt"},
                    ContainmentCase{"a..b/..c/d..", Containment::inside, "a..b/..c/d.."},
                    ContainmentCase{"./a/./b", Containment::inside, "./a/./b"},
                    ContainmentCase{"/etc/passwd", Containment::reduced_absolute, "etc/passwd"},
                    ContainmentCase{"\\\\server\\share", Containment::reduced_absolute,
                                    "server\\share"},
                    ContainmentCase{"C:\\x", Containment::reduced_absolute, "x"},
                    ContainmentCase{"c:d:/\\e:f", Containment::reduced_absolute, "f"},
                    ContainmentCase{"/C:/D:x", Containment::reduced_absolute, "x"},
                    ContainmentCase{"1:/x", Containment::inside, "1:/x"},
                    ContainmentCase{"..", Containment::parent_reference, ".."},
                    ContainmentCase{"a/../../b", Containment::parent_reference, "a/../../b"},
                    ContainmentCase{"a\\..\\b", Containment::parent_reference, "a\\..\\b"},
                    ContainmentCase{"a/..", Containment::parent_reference, "a/.."},
                    ContainmentCase{"/../x", Containment::parent_reference, "../x"},
                    // The second byte of a Shift-JIS character still counts as a separator
                    // here: refusing too much is safe.
                    ContainmentCase{"\x83\\..", Containment::parent_reference, "\x83\\.."},
                    ContainmentCase{"", Containment::inside, ""}));

}  // namespace
}  // namespace quarvel
