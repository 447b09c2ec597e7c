// quarvel-pack's progress line as a person at a terminal sees it, in each
// kind of pack: the real binary on a held pseudo-terminal (see
// held_terminal.h), whose first message, about the output found in the tree,
// is held until the run has gone on for more than a second.
#if !defined(_WIN32)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support_lib/held_terminal.h"
#include "tests/support_lib/temp_dir.h"
#include "tests/support_lib/terminal_screen.h"
#include "tools/testkit/archive_builder.h"
#include "tools/testkit/bmp_file.h"

namespace quarvel {
namespace {

using testing_support::HeldRun;
using testing_support::TempDir;
using testing_support::TerminalScreen;
using namespace testkit;

constexpr std::size_t kColumns = 70;
constexpr int kFiles = 40;
const std::string kLeftOut = "tree/out.qvx: is the archive being written, left out";

struct PackKind {
  const char* name;
  std::vector<std::string> options;
  bool images;            // the tree's files are BMP files
  int files_in_original;  // files the original holds, also in the tree, before the new ones
};

void PrintTo(const PackKind& kind, std::ostream* out) {
  *out << kind.name;
}

class PackProgressTerminal : public testing::TestWithParam<PackKind> {};

TEST_P(PackProgressTerminal, LineCountsTheFilesReadAndIsErased) {
  const PackKind& kind = GetParam();
  TempDir work;
  std::filesystem::create_directory(work.path() / "tree");
  std::vector<ArchiveItem> original;
  for (int i = 0; i < kind.files_in_original; ++i) {
    const std::string name = "kept" + std::to_string(i);
    original.push_back(file(name, bytes_of("kept")));
    work.write("tree/" + name, bytes_of("kept"));
  }
  work.write("original.qvx", build_archive(original));
  for (int i = 0; i < kFiles; ++i) {
    if (kind.images) {
      work.write("tree/p" + std::to_string(i) + ".bmp",
                 bmp_file(2, 2, 24, ByteVector(16, static_cast<std::uint8_t>(i))));
    } else {
      work.write("tree/f" + std::to_string(i), bytes_of("data"));
    }
  }
  // The output of an earlier run, left out with the run's first message.
  work.write("tree/out.qvx", bytes_of("old"));

  std::vector<std::string> command{QUARVEL_PACK_BINARY};
  command.insert(command.end(), kind.options.begin(), kind.options.end());
  command.insert(command.end(), {"tree", "tree/out.qvx"});
  const HeldRun run = testing_support::run_on_held_terminal(command, work.str(), kColumns);

  EXPECT_EQ(run.status, 0) << run.errors;
  const std::string counts = "/" + std::to_string(kFiles + kind.files_in_original) + " files, ";
  EXPECT_NE(run.errors.find(counts), std::string::npos) << run.errors;
  TerminalScreen screen(kColumns);
  screen.feed(run.errors);
  ASSERT_FALSE(screen.finished_lines().empty());
  EXPECT_EQ(screen.finished_lines()[0], kLeftOut);
  std::vector<std::string> screen_at_the_end = screen.finished_lines();
  screen_at_the_end.push_back("");
  EXPECT_EQ(screen.lines(), screen_at_the_end);
  EXPECT_TRUE(screen.faults().empty()) << screen.faults()[0];
  EXPECT_GT(std::filesystem::file_size(work.path() / "tree" / "out.qvx"), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Packs, PackProgressTerminal,
    testing::Values(PackKind{"Plain", {}, false, 0}, PackKind{"Images", {"--images"}, true, 0},
                    PackKind{"LikeAdding", {"--like", "original.qvx", "--add"}, false, 10}),
    [](const testing::TestParamInfo<PackKind>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace quarvel
#endif
