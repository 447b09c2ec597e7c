/*
 * Checks how a directory walk creates the directories on a path and tells the caller where to
 * create the file itself. A file system wrapper places every path under a temporary directory and
 * tallies two things: path bytes handed over by the calls that make or open something relative to
 * a base, and directories still open. A helper performs one extraction step, walk then create, and
 * returns the directories that were new. The tests compare those lists, the resulting tree and the
 * two tallies, with the walk allowed to hold directories open and with a limit of zero.
 */
#include "output/directory_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/forwarding_file_system.h"
#include "host/host.h"
#include "tests/support_lib/temp_dir.h"

namespace quarvel {
namespace {

using testing_support::TempDir;

// The machine's file system below a temporary directory, counting the bytes
// of the paths the system is handed: what it walks for each call.
class CountingFileSystem final : public ForwardingFileSystem {
 public:
  explicit CountingFileSystem(std::string root)
      : ForwardingFileSystem(host::file_system()), root_(std::move(root) + "/") {}

  HostResult<FileHandle> open_for_reading(const std::string& path) override {
    return host_.open_for_reading(rooted(path));
  }
  HostResult<FileHandle> open_for_writing(const std::string& path, FileMode mode) override {
    return host_.open_for_writing(rooted(path), mode);
  }
  HostResult<FileHandle> create_new(const std::string& path, FileMode mode) override {
    // Going through the relative form with no base roots and counts the path in one place, so
    // creating by whole path costs its full length in the tally.
    return create_new_in(kNoDirectory, path, mode);
  }
  int make_directory(const std::string& path, FileMode mode) override {
    return make_directory_in(kNoDirectory, path, mode);
  }
  int remove(const std::string& path) override { return host_.remove(rooted(path)); }
  int remove_name(const std::string& path) override { return host_.remove_name(rooted(path)); }
  HostResult<FileIdentity> identity_of(const std::string& path) override {
    return host_.identity_of(rooted(path));
  }
  std::uint64_t room_held_by(const std::string& path) override {
    return host_.room_held_by(rooted(path));
  }

  DirectoryHandle open_directory(DirectoryHandle base, const std::string& path) override {
    // Counted before the root is added, so the tally does not depend on how long the temporary
    // directory's name is.
    walked_ += path.size();
    const DirectoryHandle opened = host_.open_directory(base, in(base, path));
    // A failed open yields nothing to close, so counting it would leave the balance above zero.
    if (opened != kNoDirectory) ++open_;
    return opened;
  }
  void close_directory(DirectoryHandle directory) override {
    --open_;
    host_.close_directory(directory);
  }
  int make_directory_in(DirectoryHandle base, const std::string& path, FileMode mode) override {
    walked_ += path.size();
    return host_.make_directory_in(base, in(base, path), mode);
  }
  HostResult<FileHandle> create_new_in(DirectoryHandle base, const std::string& path,
                                       FileMode mode) override {
    walked_ += path.size();
    return host_.create_new_in(base, in(base, path), mode);
  }

  std::size_t walked() const { return walked_; }
  int open() const { return open_; }

 private:
  std::string rooted(const std::string& path) const { return root_ + path; }
  std::string in(DirectoryHandle base, const std::string& path) const {
    // A path relative to an open directory must pass unchanged; with the root in front it would no
    // longer name something below that base.
    return base == kNoDirectory ? rooted(path) : path;
  }

  FileSystem& host_ = inner();
  std::string root_;
  std::size_t walked_ = 0;
  int open_ = 0;
};

// Makes the directories of `path` and creates its file where the walk says.
std::vector<std::string> make_and_create(DirectoryWalk& walk, FileSystem& files,
                                         const std::string& path) {
  std::vector<std::string> created;
  const EntryDirectory directory = walk.make(path, created, nullptr);
  // With a directory open, only the rest of the path is handed over: a prefix length of 4 turns
  // "a/b/one" into "one". Without one, the whole path is used.
  const HostResult<FileHandle> file =
      directory.open ? files.create_new_in(directory.open->handle(),
                                           path.substr(directory.prefix_length), 0666)
                     : files.create_new(path, 0666);
  EXPECT_TRUE(file.ok()) << path;
  if (file.ok()) files.close(file.value);
  return created;
}

// The parameter is the walk's limit on directories held open.
class DirectoryWalkTest : public testing::TestWithParam<std::size_t> {};

TEST_P(DirectoryWalkTest, MakesEachDirectoryOnceWhereverTheWalkResumes) {
  TempDir temp;
  CountingFileSystem files(temp.str());
  {
    // The walk must be destroyed before the open directories are counted, hence the inner scope.
    DirectoryWalk walk(files, GetParam());
    using Created = std::vector<std::string>;
    // Into a tree, down a level, back up, across, and through the
    // separators and "." levels that name the directory they stand in.
    EXPECT_EQ(make_and_create(walk, files, "top"), Created{});
    EXPECT_EQ(make_and_create(walk, files, "a/b/one"), (Created{"a", "a/b"}));
    EXPECT_EQ(make_and_create(walk, files, "a/b/two"), Created{});
    EXPECT_EQ(make_and_create(walk, files, "a/b/c/three"), Created{"a/b/c"});
    EXPECT_EQ(make_and_create(walk, files, "a/four"), Created{});
    // "a/bc" starts with the bytes of the existing "a/b" but is a different directory, so levels
    // must match as whole names.
    EXPECT_EQ(make_and_create(walk, files, "a/bc/five"), Created{"a/bc"});
    EXPECT_EQ(make_and_create(walk, files, "a//b/./six"), Created{});
    // New directories are reported as the path spells them, "x/./y", though the tree holds x/y.
    EXPECT_EQ(make_and_create(walk, files, "x/./y//seven"), (Created{"x", "x/./y"}));
    EXPECT_EQ(make_and_create(walk, files, "a/b/c/eight"), Created{});
  }
  EXPECT_EQ(temp.listing(),
            "a/\na/b/\na/b/c/\na/b/c/eight\na/b/c/three\na/b/one\na/b/six\na/b/two\na/bc/\n"
            "a/bc/five\na/four\ntop\nx/\nx/y/\nx/y/seven\n");
  EXPECT_EQ(files.open(), 0) << "a directory was left open";
}

TEST_P(DirectoryWalkTest, LeavesAFileStandingInPlaceOfADirectoryToTheOpen) {
  TempDir temp;
  temp.write("file", {});
  CountingFileSystem files(temp.str());
  DirectoryWalk walk(files, GetParam());
  std::vector<std::string> created;
  // The walk reports neither a handle nor a new directory here; the error surfaces when the file
  // is created by its whole path.
  const EntryDirectory directory = walk.make("file/inside", created, nullptr);
  EXPECT_EQ(directory.open, nullptr);
  EXPECT_TRUE(created.empty());
  EXPECT_FALSE(files.create_new("file/inside", 0666).ok());
}

INSTANTIATE_TEST_SUITE_P(HeldOpenOrByPath, DirectoryWalkTest, testing::Values(32, 0));

TEST(DirectoryWalkCostTest, AFileDeepInATreeCostsItsNameOnly) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names every file by its whole path";
#endif
  TempDir temp;
  CountingFileSystem files(temp.str());
  DirectoryWalk walk(files, 32);
  std::string directory;
  for (int level = 0; level < 400; ++level) directory += "d/";
  make_and_create(walk, files, directory + "first");
  const std::size_t after_first = files.walked();
  // Making 400 levels asks for each relative to one held open nearby.
  EXPECT_LT(after_first, 400u * 40);
  constexpr std::size_t kFiles = 200;
  for (std::size_t i = 0; i < kFiles; ++i) {
    // Starting at 1000 keeps every name, "file1000" to "file1199", at 8 bytes.
    make_and_create(walk, files, directory + "file" + std::to_string(1000 + i));
  }
  // Exact equality, 1600 bytes, also shows that no directory is made or reopened by name between
  // files of the same directory.
  EXPECT_EQ(files.walked() - after_first, kFiles * 8);
}

TEST(DirectoryWalkLimitTest, HoldsNothingOpenWhenDescriptorsAreScarce) {
  EXPECT_EQ(DirectoryWalk::open_limit_for(8), 0u);
  EXPECT_EQ(DirectoryWalk::open_limit_for(64), 0u);
  EXPECT_GT(DirectoryWalk::open_limit_for(1024), 8u);
  // Even with about a million descriptors the limit stays at 64 or below.
  EXPECT_LE(DirectoryWalk::open_limit_for(1u << 20), 64u);
}

}  // namespace
}  // namespace quarvel
