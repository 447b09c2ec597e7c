// quarvel as Explorer starts it: the rule that tells that start from a
// console's, the folder each archive goes to, the run itself, and under Wine
// the real program in a console window of its own.
#include "programs/quarvel/dropped_archives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/run_status.h"
#include "host/host.h"
#include "tests/support_lib/console_window.h"
#include "tests/support_lib/run_program.h"
#include "tests/support_lib/temp_dir.h"
#include "text/cp932.h"
#include "tools/testkit/archive_builder.h"

namespace quarvel {
namespace {

using testing_support::as_shown;
using testing_support::TempDir;
using testing_support::utf8_string;
using namespace testkit;

// An archive's name for a UTF-8 one: the engine writes CP932.
std::string cp932(std::string_view utf8) {
  std::string name;
  append_utf8_as_cp932(utf8, name);
  return name;
}

TEST(DroppedArchives, OnlyAProcessAloneOnItsOwnConsoleWasStartedByExplorer) {
  struct Case {
    const char* name;
    host::ConsoleStart start;
    bool explorer;
  };
  const Case cases[] = {
      {"alone on its console", {1, true, true, true}, true},
      {"sharing it with a shell", {2, true, true, true}, false},
      {"without a console (a POSIX host, a service)", {0, false, false, false}, false},
      {"output redirected", {1, true, false, true}, false},
      {"errors redirected", {1, true, true, false}, false},
      {"input from a pipe", {1, false, true, true}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(started_by_explorer(c.start), c.explorer) << c.name;
  }
}

TEST(DroppedArchives, FolderIsTheArchivesPathLessItsExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"D:\\games\\data.qvx", "D:\\games\\data"},
      {"D:\\games\\data.v2.QVX", "D:\\games\\data.v2"},
      // Never the archive itself, nor a folder named by a dot in a directory.
      {"D:\\games\\data", "D:\\games\\data_files"},
      {"D:\\games.v2\\data", "D:\\games.v2\\data_files"},
      {"/home/u/.qvx", "/home/u/.qvx_files"},
      {"a/b.qvx", "a/b"},
  };
  for (const auto& [archive, folder] : cases) EXPECT_EQ(folder_for_archive(archive), folder);
}

// The working directory as a test found it, again after the test (each
// extraction enters its folder).
class KeptWorkingDirectory {
 public:
  ~KeptWorkingDirectory() { std::filesystem::current_path(kept_); }

 private:
  std::filesystem::path kept_ = std::filesystem::current_path();
};

TEST(DroppedArchives, EachArchiveGoesNextToItselfAndTheLastLinesSayWhere) {
  KeptWorkingDirectory kept;
  TempDir games;
  TempDir elsewhere;
  std::filesystem::create_directories(games.path() / "mods" / "jp");
  games.write("data.qvx", build_archive({push("docs"), file("readme.txt", bytes_of("r")), pop(),
                                         file("top.bin", bytes_of("t"))}));
  games.write("mods/jp.qvx", build_archive({file(cp932("追加.txt"), bytes_of("j"))}));
  // An existing folder is extracted into.
  games.write("mods/jp/old.txt", bytes_of("o"));
  std::filesystem::current_path(elsewhere.path());
  const std::string data = utf8_string(games.path() / "data.qvx");
  const std::string jp = utf8_string(games.path() / "mods" / "jp.qvx");
  const std::string missing = utf8_string(games.path() / "missing.qvx");
  const char* argv[] = {"quarvel", data.c_str(), jp.c_str(), missing.c_str()};

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = run_dropped_archives(host::file_system(), 4, argv);
  const std::string output = testing::internal::GetCapturedStdout();
  const std::string errors = testing::internal::GetCapturedStderr();

  const auto shown = [](const std::string& path) { return as_shown(host::absolute_path(path)); };
  EXPECT_EQ(errors, "Could not open " + shown(missing) + " (No such file or directory)\n");
  EXPECT_EQ(output, "\n" + shown(data) + ": 2 files written to " +
                        shown(utf8_string(games.path() / "data")) + "\n" + shown(jp) +
                        ": 1 file written to " + shown(utf8_string(games.path() / "mods" / "jp")) +
                        "\n" + shown(missing) +
                        ": nothing written, for the problem named above\n"
                        "\nPress any key to close this window.\n");
  EXPECT_EQ(status, kStatusFailure);
  EXPECT_EQ(games.listing(),
            "data.qvx\ndata/\ndata/docs/\ndata/docs/readme.txt\ndata/top.bin\nmods/\nmods/jp.qvx\n"
            "mods/jp/\nmods/jp/old.txt\nmods/jp/追加.txt\n");
  EXPECT_EQ(elsewhere.listing(), "");
}

#if defined(_WIN32)
// The Windows path of a file, as Explorer hands it over.
std::string explorer_path(const std::filesystem::path& path) {
  return as_shown(utf8_string(path));
}

constexpr auto kWindowTimeout = std::chrono::seconds(60);

// The test reads the window by attaching to its console, which makes it one
// more process there: it looks only once the program has decided how it was
// started, as what it did shows.
bool eventually(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + kWindowTimeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

TEST(WindowsConsoleDroppedArchives, ArchivesDroppedOnTheProgramGoNextToThemAndTheWindowWaits) {
  if (auto why = testing_support::consoles_unavailable()) GTEST_SKIP() << *why;
  for (const bool two : {false, true}) {
    SCOPED_TRACE(two ? "two archives" : "one archive");
    TempDir games;
    TempDir elsewhere;  // where a started program's working directory may be (system32)
    games.write("data.qvx",
                build_archive({push("docs"), file("readme.txt", bytes_of("r")), pop()}));
    games.write("jp.qvx", build_archive({file(cp932("追加.txt"), bytes_of("j"))}));
    std::vector<std::string> dropped = {explorer_path(games.path() / "data.qvx")};
    if (two) dropped.push_back(explorer_path(games.path() / "jp.qvx"));

    const std::string extracted =
        two ? "data.qvx\ndata/\ndata/docs/\ndata/docs/readme.txt\njp.qvx\njp/\njp/追加.txt\n"
            : "data.qvx\ndata/\ndata/docs/\ndata/docs/readme.txt\njp.qvx\n";

    testing_support::ConsoleWindow window(QUARVEL_BINARY, dropped, elsewhere.str());
    ASSERT_TRUE(eventually([&] { return games.listing() == extracted; })) << games.listing();
    ASSERT_TRUE(window.wait_for_line("Press any key to close this window.", kWindowTimeout));
    EXPECT_TRUE(window.running()) << "the window closed without a key";
    const std::string screen = window.text();
    const std::string first =
        dropped[0] + ": 1 file written to " + explorer_path(games.path() / "data");
    EXPECT_NE(screen.find(first), std::string::npos) << first;
    if (two) {
      const std::string second =
          dropped[1] + ": 1 file written to " + explorer_path(games.path() / "jp");
      EXPECT_NE(screen.find(second), std::string::npos) << second;
    }
    EXPECT_EQ(elsewhere.listing(), "");
    window.press_key();
    EXPECT_EQ(window.wait_for_exit(kWindowTimeout), 0);
  }
}

TEST(WindowsConsoleDroppedArchives, DoubleClickedWithoutAnArchiveItSaysHowToUseItAndWaits) {
  if (auto why = testing_support::consoles_unavailable()) GTEST_SKIP() << *why;
  TempDir elsewhere;
  testing_support::ConsoleWindow window(QUARVEL_BINARY, {}, elsewhere.str());
  // From a console it would have ended at once, with the usage.
  ASSERT_EQ(window.wait_for_exit(std::chrono::seconds(3)), std::nullopt);
  ASSERT_TRUE(window.wait_for_line("Press any key to close this window.", kWindowTimeout));
  const std::vector<std::string> screen = window.screen();
  EXPECT_NE(std::find(screen.begin(), screen.end(),
                      "Drop one or more archives on quarvel.exe: each is extracted into a folder"),
            screen.end());
  EXPECT_TRUE(window.running());
  window.press_key();
  EXPECT_EQ(window.wait_for_exit(kWindowTimeout), testing_support::kExitFailure);
}
#endif

}  // namespace
}  // namespace quarvel
