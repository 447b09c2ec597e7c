// The packer reads each file of TREE as the scan found it: a file replaced
// between the scan and its reading, by a link to a file outside the tree, a
// pipe or another file, is refused, never packed or waited on. In-process,
// on the real file system, the file replaced at the moment it is first
// opened.
#include "pack/scanned_tree_files.h"

#include <gtest/gtest.h>

#include "tests/support_lib/run_program.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <cerrno>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>

#include "base/run_status.h"
#include "host/forwarding_file_system.h"
#include "pack/like_repack.h"
#include "pack/tree_pack.h"
#include "tests/support_lib/temp_dir.h"
#include "tools/testkit/archive_builder.h"

namespace quarvel {
namespace {

using testing_support::TempDir;
using namespace testkit;
namespace fs = std::filesystem;

// The real file system, which calls `swap` once, just before the first open
// of a file called a.txt.
class SwappingFileSystem final : public ForwardingFileSystem {
 public:
  explicit SwappingFileSystem(std::function<void()> swap)
      : ForwardingFileSystem(host::file_system()), swap_(std::move(swap)) {}

  HostResult<FileHandle> open_for_reading(const std::string& path) override {
    before_open(path);
    return inner().open_for_reading(path);
  }
  HostResult<FileHandle> open_in_place(const std::string& path) override {
    before_open(path);
    return inner().open_in_place(path);
  }

 private:
  void before_open(const std::string& path) {
    if (!path.ends_with("a.txt") || !swap_) return;
    swap_();
    swap_ = nullptr;
  }

  std::function<void()> swap_;
};

enum class Replacement { none, symbolic_link, pipe, other_file };

struct SwapCase {
  const char* name;
  Replacement replacement;
  bool like;  // quarvel-pack --like rather than a new archive
};

void PrintTo(const SwapCase& c, std::ostream* out) {
  *out << c.name;
}

class FileReplacedAfterTheScan : public testing::TestWithParam<SwapCase> {};

TEST_P(FileReplacedAfterTheScan, IsRefusedNotFollowed) {
  const SwapCase& c = GetParam();
  TempDir dir;
  const fs::path swapped = dir.path() / "tree" / "a.txt";
  dir.write("secret", bytes_of("not yours"));
  dir.write("other", bytes_of("another file"));
  fs::create_directories(swapped.parent_path());
  dir.write("tree/a.txt", bytes_of("mine"));
  dir.write("a.qvx", build_archive({file("a.txt", bytes_of("old"))}));
  std::string unavailable;
  SwappingFileSystem files([&] {
    std::error_code failed;
    switch (c.replacement) {
      case Replacement::none:
        return;
      case Replacement::symbolic_link:
        fs::remove(swapped);
        fs::create_symlink(dir.path() / "secret", swapped, failed);
        break;
      case Replacement::pipe:
        fs::remove(swapped);
#if defined(_WIN32)
        failed = std::make_error_code(std::errc::not_supported);
#else
        if (mkfifo(swapped.c_str(), 0644) != 0) failed = {errno, std::generic_category()};
#endif
        break;
      case Replacement::other_file:
        fs::rename(dir.path() / "other", swapped, failed);
        break;
    }
    if (failed) unavailable = failed.message();
  });
  const std::string tree = dir.str() + "/tree";
  const std::string output = dir.str() + "/out.qvx";

  testing::internal::CaptureStderr();
  const int status =
      c.like ? run_like_repack(files,
                               {.original = dir.str() + "/a.qvx", .tree = tree, .output = output})
             : run_tree_pack(files, {.tree = tree, .output = output});
  const std::string errors = testing::internal::GetCapturedStderr();
  // Windows makes symbolic links only for some users, Wine not at all, and
  // has no pipes among files.
  if (!unavailable.empty()) GTEST_SKIP() << "cannot replace the file here: " << unavailable;

  if (c.replacement == Replacement::none) {
    EXPECT_EQ(status, kStatusSuccess) << errors;
    EXPECT_TRUE(fs::exists(output));
    return;
  }
  EXPECT_EQ(errors, testing_support::as_shown(
                        tree + "/a.txt: replaced since the tree was scanned, refused\n"));
  EXPECT_EQ(status, kStatusFailure);
  EXPECT_FALSE(fs::exists(output));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileReplacedAfterTheScan,
    testing::Values(SwapCase{"Untouched", Replacement::none, false},
                    SwapCase{"BySymbolicLink", Replacement::symbolic_link, false},
                    SwapCase{"ByPipe", Replacement::pipe, false},
                    SwapCase{"ByAnotherFile", Replacement::other_file, false},
                    SwapCase{"UntouchedLike", Replacement::none, true},
                    SwapCase{"BySymbolicLinkLike", Replacement::symbolic_link, true},
                    SwapCase{"ByPipeLike", Replacement::pipe, true}),
    [](const testing::TestParamInfo<SwapCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace quarvel
