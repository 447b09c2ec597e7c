// The progress line as a person at a terminal sees it: the real binary on a
// real pseudo-terminal, and for contrast on a pipe. A run is made long, on any
// machine, by holding the program's first message: the terminal's output is
// suspended (as Ctrl-S does) or the pipe is full until two seconds have gone.
// Pseudo-terminals are POSIX: a Windows console cannot be driven this way
// (and Wine's console is none a test could read back).
#if !defined(_WIN32)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support_lib/temp_dir.h"
#include "tests/support_lib/terminal_screen.h"
#include "tools/testkit/archive_builder.h"

namespace quarvel {
namespace {

using testing_support::TempDir;
using testing_support::TerminalScreen;
using namespace testkit;

constexpr std::size_t kColumns = 70;
constexpr auto kHeld = std::chrono::seconds(2);
const std::string kFirstMessage = "../a: path leads outside the working directory, skipped\n";
const std::string kSecondMessage = "../b: path leads outside the working directory, skipped\n";

// A message first (the one held), 300 small files, a second message and ten
// more files: 312 entries.
ByteVector archive_with_two_messages() {
  std::vector<ArchiveItem> items{file("../a", bytes_of("a"))};
  for (int i = 0; i < 300; ++i) items.push_back(file("f" + std::to_string(i), bytes_of("data")));
  items.push_back(file("../b", bytes_of("b")));
  for (int i = 0; i < 10; ++i) items.push_back(file("g" + std::to_string(i), bytes_of("data")));
  return build_archive(items);
}

struct HeldRun {
  std::string errors;  // everything the program wrote to standard error
  int status = -1;
};

// Runs quarvel on `archive` in `directory` with standard error on `error_fd`,
// which the caller has already made hold back output; `release` lets it go
// after kHeld, and everything is then read back from `read_fd` until the
// program has gone.
template <typename Release>
HeldRun run_held(const std::string& archive, const std::string& directory, int error_fd,
                 int read_fd, Release release, const std::vector<std::string>& patterns = {}) {
  std::vector<char*> argv{const_cast<char*>(QUARVEL_BINARY), const_cast<char*>(archive.c_str())};
  for (const std::string& pattern : patterns) argv.push_back(const_cast<char*>(pattern.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int in = open("/dev/null", O_RDWR);
    if (in < 0 || dup2(in, 0) < 0 || dup2(in, 1) < 0 || dup2(error_fd, 2) < 0 ||
        chdir(directory.c_str()) != 0) {
      _exit(127);
    }
    execv(QUARVEL_BINARY, argv.data());
    _exit(127);
  }
  std::this_thread::sleep_for(kHeld);
  release();
  HeldRun run;
  char buffer[4096];
  for (;;) {
    pollfd wanted{read_fd, POLLIN, 0};
    // A guard against a hang, not a measure of anything.
    if (poll(&wanted, 1, 120'000) <= 0) {
      kill(child, SIGKILL);
      break;
    }
    const ssize_t got = read(read_fd, buffer, sizeof(buffer));
    if (got <= 0) break;  // EIO once a terminal's last writer has gone
    run.errors.append(buffer, static_cast<std::size_t>(got));
  }
  int wait_status = 0;
  if (waitpid(child, &wait_status, 0) == child && WIFEXITED(wait_status)) {
    run.status = WEXITSTATUS(wait_status);
  }
  return run;
}

// A pseudo-terminal `columns` wide whose output is suspended: every write to
// it waits until the test lets it go.
struct HeldTerminal {
  int master = -1;
  int terminal = -1;
};

HeldTerminal open_held_terminal(std::size_t columns) {
  HeldTerminal held;
  held.master = posix_openpt(O_RDWR | O_NOCTTY);
  if (held.master < 0 || grantpt(held.master) != 0 || unlockpt(held.master) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  held.terminal = open(ptsname(held.master), O_RDWR | O_NOCTTY);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = static_cast<unsigned short>(columns);
  if (held.terminal < 0 || ioctl(held.terminal, TIOCSWINSZ, &size) != 0 ||
      tcflow(held.terminal, TCOOFF) != 0) {
    throw std::runtime_error("pseudo-terminal refused its settings");
  }
  return held;
}

// Runs quarvel on `archive` with standard error on a held terminal `columns`
// wide, let go after kHeld; the terminal is closed again afterwards.
HeldRun run_on_held_terminal(const std::string& archive, const std::string& directory,
                             std::size_t columns, const std::vector<std::string>& patterns = {}) {
  const HeldTerminal held = open_held_terminal(columns);
  const HeldRun run = run_held(
      archive, directory, held.terminal, held.master,
      [&] {
        tcflow(held.terminal, TCOON);
        close(held.terminal);
      },
      patterns);
  close(held.master);
  return run;
}

TEST(ProgressTerminal, LineAppearsMessagesStandAboveItAndItIsErased) {
  TempDir input;
  TempDir output;
  input.write("archive.qvx", archive_with_two_messages());

  const HeldRun run =
      run_on_held_terminal((input.path() / "archive.qvx").string(), output.str(), kColumns);

  EXPECT_EQ(run.status, 255);
  TerminalScreen screen(kColumns);
  screen.feed(run.errors);
  const std::string first = kFirstMessage.substr(0, kFirstMessage.size() - 1);
  const std::string second = kSecondMessage.substr(0, kSecondMessage.size() - 1);
  EXPECT_EQ(screen.finished_lines(), (std::vector<std::string>{first, second}));
  EXPECT_EQ(screen.lines(), (std::vector<std::string>{first, second, ""}));
  EXPECT_TRUE(screen.faults().empty()) << screen.faults()[0];

  // The line was up before the second message and came back after it.
  const std::size_t second_at = run.errors.find("../b:");
  ASSERT_NE(second_at, std::string::npos);
  EXPECT_NE(run.errors.rfind("/312 entries, ", second_at), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("/312 entries, ", second_at), std::string::npos) << run.errors;
  EXPECT_EQ(output.read("g9"), bytes_of("data"));
}

// With patterns the entries passed over count too: the line shows the pace
// of a run that selects little.
TEST(ProgressTerminal, PatternRunShowsTheLine) {
  TempDir input;
  TempDir output;
  input.write("archive.qvx", archive_with_two_messages());
  const HeldRun run = run_on_held_terminal((input.path() / "archive.qvx").string(), output.str(),
                                           kColumns, {"../a", "g9"});

  EXPECT_EQ(run.status, 255);
  EXPECT_NE(run.errors.find("/312 entries, "), std::string::npos) << run.errors;
  TerminalScreen screen(kColumns);
  screen.feed(run.errors);
  EXPECT_EQ(screen.lines(),
            (std::vector<std::string>{kFirstMessage.substr(0, kFirstMessage.size() - 1), ""}));
  EXPECT_EQ(output.listing(), "g9\n");
}

// One large entry after the held message: the line is drawn while it is
// written, not only once it is done, with its share written after its name,
// and on a terminal 40 columns wide it gives up the rate to keep the name. Markers are not entries
// it counts.
TEST(ProgressTerminal, LargeEntryRedrawsTheLineWhichFitsANarrowTerminal) {
  constexpr std::size_t kNarrow = 40;
  constexpr std::uint32_t kLarge = std::uint32_t{32} << 20;
  TempDir input;
  TempDir output;
  write_sparse_archive(input.path() / "archive.qvx",
                       {file("../a", bytes_of("a")), push("big"), file("large", {}), pop(),
                        file("last", bytes_of("l"))},
                       2, kLarge);
  const HeldRun run =
      run_on_held_terminal((input.path() / "archive.qvx").string(), output.str(), kNarrow);

  EXPECT_EQ(run.status, 255);
  ASSERT_EQ(run.errors.substr(0, kFirstMessage.size() - 1),
            kFirstMessage.substr(0, kFirstMessage.size() - 1));
  // Every line drawn is one of the texts between carriage returns (the
  // message itself is wider than this terminal and wraps there).
  // The skipped entry before it counts as done.
  const std::regex mid_entry(R"(1/3 entries, ([0-9.]+) (KiB|MiB), big/large ([0-9]+)% *)");
  bool drawn_mid_entry = false;
  std::size_t start = 0;
  for (std::size_t end; (end = run.errors.find('\r', start)) != std::string::npos;
       start = end + 1) {
    std::smatch fields;
    const std::string text = run.errors.substr(start, end - start);
    if (text.find(" entries") != std::string::npos) {
      EXPECT_LT(text.size(), kNarrow) << text;
    }
    if (std::regex_match(text, fields, mid_entry)) {
      // Its share written, of the 32 MiB it takes.
      const bool partly = fields[2] == "KiB" || std::stod(fields[1]) < 32.0;
      drawn_mid_entry = drawn_mid_entry || (partly && std::stoi(fields[3]) < 100);
    }
  }
  EXPECT_TRUE(drawn_mid_entry) << run.errors;
  EXPECT_EQ(std::filesystem::file_size(output.path() / "big" / "large"), kLarge);
}

TEST(ProgressTerminal, NeverOnAPipe) {
  TempDir input;
  TempDir output;
  input.write("archive.qvx", archive_with_two_messages());
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // The smallest pipe, filled: the program's first message waits until the
  // test reads.
  const int capacity = fcntl(ends[1], F_SETPIPE_SZ, 4096);
  ASSERT_GT(capacity, 0);
  const std::string filler(static_cast<std::size_t>(capacity), 'x');
  ASSERT_EQ(write(ends[1], filler.data(), filler.size()), capacity);

  const HeldRun run = run_held((input.path() / "archive.qvx").string(), output.str(), ends[1],
                               ends[0], [&] { close(ends[1]); });
  close(ends[0]);

  EXPECT_EQ(run.status, 255);
  ASSERT_EQ(run.errors.substr(0, filler.size()), filler);
  EXPECT_EQ(run.errors.substr(filler.size()), kFirstMessage + kSecondMessage);
}

}  // namespace
}  // namespace quarvel
#endif
