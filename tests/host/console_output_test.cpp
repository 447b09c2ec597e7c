// What the programs print, as a person reads it: on a Windows console at the
// code pages of Western and Japanese systems, and as UTF-8 bytes through a
// file or a pipe.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support_lib/console_window.h"
#include "tests/support_lib/run_program.h"
#include "tests/support_lib/temp_dir.h"
#include "text/cp932.h"
#include "tools/testkit/archive_builder.h"

namespace quarvel {
namespace {

using testing_support::TempDir;
using namespace testkit;
using Lines = std::vector<std::string>;

// An archive with one Japanese name below a Japanese directory, and a tree
// that edits it.
void prepare(const TempDir& dir) {
  std::string level;
  std::string name;
  append_utf8_as_cp932("ゲーム", level);
  append_utf8_as_cp932("画像.txt", name);
  dir.write("a.qvx", build_archive({push(level), file(name, bytes_of("old")), pop()}));
  std::filesystem::create_directories(dir.path() / "tree" / testing_support::utf8_path("ゲーム"));
  dir.write("tree/ゲーム/画像.txt", bytes_of("new"));
}

TEST(ConsoleOutput, RedirectedOutputIsUtf8) {
  TempDir dir;
  prepare(dir);
  const auto extracted = testing_support::run_quarvel({"-v", "-C", "out", "a.qvx"}, dir.str());
  EXPECT_EQ(extracted.output, testing_support::as_shown("ゲーム/画像.txt\n"));
  const auto listed = testing_support::run_quarvel_list({"a.qvx"}, dir.str());
  EXPECT_EQ(listed.output, testing_support::as_shown("ゲーム/画像.txt\t3\traw\n"));
}

#if defined(_WIN32)
TEST(WindowsConsoleOutput, VerboseLinesAndListingsAreLegibleAtCodePages437And932) {
  if (auto why = testing_support::consoles_unavailable()) GTEST_SKIP() << *why;
  TempDir dir;
  prepare(dir);
  for (const unsigned code_page : {437u, 932u}) {
    SCOPED_TRACE(code_page);
    EXPECT_EQ(testing_support::run_on_console(QUARVEL_BINARY, {"-v", "-C", "out", "a.qvx"},
                                              dir.str(), code_page),
              Lines{"ゲーム\\画像.txt"});
    // The console shows the tab as blanks up to the next stop.
    const Lines listed =
        testing_support::run_on_console(QUARVEL_LIST_BINARY, {"a.qvx"}, dir.str(), code_page);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].rfind("ゲーム\\画像.txt ", 0), 0u) << listed[0];
    EXPECT_EQ(
        testing_support::run_on_console(
            QUARVEL_PACK_BINARY, {"-v", "--like", "a.qvx", "tree", "b.qvx"}, dir.str(), code_page),
        Lines{"replaced tree\\ゲーム\\画像.txt"});
  }
}
#endif

}  // namespace
}  // namespace quarvel
