/*
 * Checks how a path is split into the directories to create, and then the creation itself. The
 * table tests directory_prefix_lengths alone, on strings, while the other tests let make_path work
 * on the host's file system inside a temporary directory and look at what exists afterwards. Both
 * "/" and "\" separate, except as the second byte of a two-byte character.
 */
#include "support/make_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/host/host.h"
#include "tests/support_lib/temp_dir.h"

namespace quarvel {
namespace {

using testing_support::TempDir;

struct PrefixCase {
  std::string path;
  // The order counts: a parent has to come before its child, or the child could not be created.
  std::vector<std::string> directories;  // requested, in order
};

void PrintTo(const PrefixCase& c, std::ostream* out) {
  *out << testing::PrintToString(c.path);
}

class DirectoryPrefixTest : public testing::TestWithParam<PrefixCase> {};

TEST_P(DirectoryPrefixTest, SplitsAtSeparatorsOfTheirOwn) {
  const PrefixCase& c = GetParam();
  std::vector<std::string> directories;
  // Each length leaves out the separator that ends the prefix, so "/x/y" yields 0 and 2, the
  // prefixes "" and "/x", and "a//b" yields 1 and 2, "a" and "a/".
  for (std::size_t length : directory_prefix_lengths(c.path)) {
    directories.push_back(c.path.substr(0, length));
  }
  EXPECT_EQ(directories, c.directories);
}

// Pairs are taken from the left. In "\x9F\x9F\x9F\\" the third \x9F takes the backslash as its
// second byte, so nothing splits; in "\x81\x81\\x" the pair is complete before the backslash,
// which therefore separates.
INSTANTIATE_TEST_SUITE_P(
    Paths, DirectoryPrefixTest,
    testing::Values(PrefixCase{"a/b/c.bmp", {"a", "a/b"}}, PrefixCase{"a\\b/c", {"a", "a\\b"}},
                    PrefixCase{"/x/y", {"", "/x"}}, PrefixCase{"a//b", {"a", "a/"}},
                    PrefixCase{"dir/", {"dir"}}, PrefixCase{"name.txt", {}}, PrefixCase{"", {}},
                    // The second byte of a two-byte character is no separator.
                    PrefixCase{"\x83\\a/b", {"\x83\\a"}}, PrefixCase{"a\x83/b", {}},
                    PrefixCase{"\xEF\\a\\b", {"\xEF\\a"}}, PrefixCase{"\x81\x81\\x", {"\x81\x81"}},
                    PrefixCase{"\x9F\x9F\x9F\\", {}},
                    // A lead byte at the very end ends the walk.
                    PrefixCase{"a/b\x83", {"a"}},
                    // Bytes outside the lead ranges are single bytes.
                    PrefixCase{"\xF0\\x\xA0/y\x80\\z",
                               {"\xF0", "\xF0\\x\xA0", "\xF0\\x\xA0/y\x80"}}));

TEST(MakePathTest, MakesEveryDirectoryBeforeTheLastComponent) {
  TempDir temp;
  const std::string root = temp.str();
  for (int round = 0; round < 2; ++round) {  // existing directories pass silently
    make_path(host::file_system(), root + "/a/b/c.bmp");
    make_path(host::file_system(), root + "/d/");
    // The doubled slash asks for "x" and then for "x/", which already exists even in the first
    // round and must not stop "x//y" from being made.
    make_path(host::file_system(), root + "/x//y/z");
    make_path(host::file_system(), root + "/name.txt");
  }
  EXPECT_EQ(temp.listing(), "a/\na/b/\nd/\nx/\nx/y/\n");
}

TEST(MakePathTest, KeepsTwoByteCharactersInOneDirectory) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows host paths are UTF-8: archive bytes reach them mapped, never raw";
#endif
  TempDir temp;
  // After "e" the next prefix ends in "\x83/g". The host does see a "/" there and finds no
  // directory "\x83" to put "g" in, so that request fails and the listing ends at "e".
  make_path(host::file_system(), temp.str() + "/\x83\\d/e/\x83/g/h");
  EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "\x83\\d" / "e"));
  // The "/" behind the lead byte splits no level, so no directory is asked
  // for in front of it.
  EXPECT_EQ(temp.listing(), "\x83\\d/\n\x83\\d/e/\n");
}

TEST(MakePathTest, PathLongerThanTheHostTakesFailsSilently) {
  TempDir temp;
  // Short enough for a single name on common file systems, so that the length of the whole path is
  // what fails.
  const std::string component(200, 'n');
  std::string path = temp.str();
  // Adds 30 * 201 = 6030 bytes, more than the 4096 that Linux takes in one path.
  for (int level = 0; level < 30; ++level) path += "/" + component;
  make_path(host::file_system(), path + "/file");
  // The levels that still fit are made before the failure; the first two stand for them.
  EXPECT_TRUE(std::filesystem::is_directory(temp.path() / component / component));
}

}  // namespace
}  // namespace quarvel
