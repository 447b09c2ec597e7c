// The progress line as a person at a terminal sees it: the real binary on a
// real pseudo-terminal, and for contrast on a pipe. A run is made long, on any
// machine, by holding the program's first message: the terminal's output is
// suspended (as Ctrl-S does) or the pipe is full until two seconds have gone.
// Pseudo-terminals are POSIX: a Windows console cannot be driven this way
// (and Wine's console is none a test could read back).
#if !defined(_WIN32)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support_lib/held_terminal.h"
#include "tests/support_lib/temp_dir.h"
#include "tests/support_lib/terminal_screen.h"
#include "tools/testkit/archive_builder.h"

namespace quarvel {
namespace {

using testing_support::HeldRun;
using testing_support::TempDir;
using testing_support::TerminalScreen;
using namespace testkit;

constexpr std::size_t kColumns = 70;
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

// quarvel on `archive` with `patterns`, on a held terminal `columns` wide.
HeldRun run_on_held_terminal(const std::string& archive, const std::string& directory,
                             std::size_t columns, const std::vector<std::string>& patterns = {}) {
  std::vector<std::string> command{QUARVEL_BINARY, archive};
  command.insert(command.end(), patterns.begin(), patterns.end());
  return testing_support::run_on_held_terminal(command, directory, columns);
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

// Ctrl-C typed while the line is up: the terminal echoes "^C" after it, and
// the line goes with the echo before the interruption line, also when a long
// name makes it as wide as the line may be. The program is stopped while the
// key is typed, so that the echo is out before the request reaches it.
TEST(ProgressTerminal, CtrlCErasesTheLineAndItsEcho) {
  constexpr std::uint32_t kLarge = std::uint32_t{128} << 20;
  const std::string kLongName = "a_name_long_enough_to_fill_the_line_to_its_end.bin";
  TempDir input;
  TempDir output;
  write_sparse_archive(input.path() / "archive.qvx",
                       {file("../a", bytes_of("a")), push("big"), file(kLongName, {}), pop()}, 2,
                       kLarge);
  const testing_support::HeldTerminal held = testing_support::open_held_terminal(kColumns);
  // Everything written reaches the screen, also what the program wrote just
  // before the request (which a terminal may otherwise drop).
  termios settings{};
  ASSERT_EQ(tcgetattr(held.terminal, &settings), 0);
  settings.c_lflag |= NOFLSH;
  ASSERT_EQ(tcsetattr(held.terminal, TCSANOW, &settings), 0);

  enum class Step {
    waiting_for_the_line,
    waiting_for_the_echo,
    done
  } step = Step::waiting_for_the_line;
  std::size_t typed_at = 0;
  const HeldRun run = testing_support::run_held(
      {QUARVEL_BINARY, (input.path() / "archive.qvx").string()}, output.str(), held.terminal,
      held.master,
      [&] {
        tcflow(held.terminal, TCOON);
        close(held.terminal);
      },
      [&](const std::string& errors, int process) {
        if (step == Step::waiting_for_the_line && errors.find(" entries, ") != std::string::npos) {
          int stopped = 0;
          kill(process, SIGSTOP);
          waitpid(process, &stopped, WUNTRACED);
          typed_at = errors.size();
          const char interrupt_character = '\x03';  // what Ctrl-C types
          ASSERT_EQ(write(held.master, &interrupt_character, 1), 1);
          step = Step::waiting_for_the_echo;
        } else if (step == Step::waiting_for_the_echo &&
                   errors.find("^C", typed_at) != std::string::npos) {
          kill(process, SIGCONT);
          step = Step::done;
        }
      },
      true);
  close(held.master);

  ASSERT_EQ(step, Step::done) << run.errors;
  EXPECT_EQ(run.status, -1);  // ended by the signal
  TerminalScreen screen(kColumns);
  screen.feed(run.errors);
  const std::vector<std::string> expected{kFirstMessage.substr(0, kFirstMessage.size() - 1),
                                          "Interrupted (SIGINT); the files being written were "
                                          "removed"};
  EXPECT_EQ(screen.finished_lines(), expected) << run.errors;
  EXPECT_EQ(screen.lines(), (std::vector<std::string>{expected[0], expected[1], ""})) << run.errors;
  EXPECT_TRUE(screen.faults().empty()) << screen.faults()[0];
  EXPECT_FALSE(std::filesystem::exists(output.path() / "big" / kLongName));  // removed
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

  const HeldRun run =
      testing_support::run_held({QUARVEL_BINARY, (input.path() / "archive.qvx").string()},
                                output.str(), ends[1], ends[0], [&] { close(ends[1]); });
  close(ends[0]);

  EXPECT_EQ(run.status, 255);
  ASSERT_EQ(run.errors.substr(0, filler.size()), filler);
  EXPECT_EQ(run.errors.substr(filler.size()), kFirstMessage + kSecondMessage);
}

}  // namespace
}  // namespace quarvel
#endif
