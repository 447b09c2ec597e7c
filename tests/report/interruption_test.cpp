// Runs interrupted as a person interrupts them: Ctrl-C at a terminal, or a
// signal from another process while standard error is a pipe. The program is
// stopped mid-file (SIGSTOP once its output is part-written), sent the
// request, and let go: what it was writing must be gone, what it finished
// must stay, one line must say so, and it must end by the signal, as a shell
// expects (130, 143). On Windows the console's Ctrl-Break, as a console
// program gets it.
#include <string>
#include <vector>

#include "tools/testkit/archive_builder.h"

namespace quarvel {
namespace {

// Files of 48 KB under paths of some 100 bytes and 200 more for each level:
// what -v lists fills a stream's buffer from the first entries on (with four
// levels a pipe's too), and a reader that goes away meets the run while it
// writes.
std::vector<testkit::ArchiveItem> files_with_long_names(int levels_of_200_bytes) {
  std::string levels;
  for (int level = 0; level < levels_of_200_bytes; ++level)
    levels += std::string(200, static_cast<char>('d' + level)) + "/";
  levels.pop_back();
  std::vector<testkit::ArchiveItem> items{testkit::push(levels)};
  for (int f = 0; f < 400; ++f) {
    items.push_back(testkit::file(std::string(80, 'n') + std::to_string(f) + ".bin",
                                  testkit::counting(48000 + static_cast<std::size_t>(f))));
  }
  items.push_back(testkit::pop());
  return items;
}

}  // namespace
}  // namespace quarvel

#if defined(_WIN32)
#include <windows.h>
//
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support_lib/run_program.h"
#include "tests/support_lib/temp_dir.h"
#include "tests/support_lib/whole_extraction.h"
#include "tools/testkit/archive_builder.h"

namespace quarvel {
namespace {

using testing_support::ByteVector;
using testing_support::TempDir;
namespace fs = std::filesystem;

constexpr std::uint32_t kLarge = std::uint32_t{128} << 20;

// Sends Ctrl-Break to the process group `process` leads and waits for its end:
// its exit code, or nothing (the process ended) when there is no console to
// send the event through.
std::optional<DWORD> break_and_wait(PROCESS_INFORMATION& process) {
  const bool sent = GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process.dwProcessId) != 0;
  if (!sent) TerminateProcess(process.hProcess, 1);
  WaitForSingleObject(process.hProcess, 120'000);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  if (!sent) return std::nullopt;
  return status;
}

// Ctrl-Break rather than Ctrl-C: a program started in a process group of its
// own, which the event is sent to, ignores Ctrl-C.
TEST(Interruption, CtrlBreakRemovesTheFileBeingWrittenWithTheStatusOfCtrlC) {
  // The program and the test share one console, which the event goes through.
  AllocConsole();
  for (int attempt = 0; attempt < 5; ++attempt) {
    TempDir dir;
    testkit::write_sparse_archive(
        dir.path() / "a.qvx",
        {testkit::file("first", testkit::bytes_of("1111")), testkit::file("large", {})}, 1, kLarge);
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const fs::path errors_path = dir.path() / "errors.txt";
    HANDLE errors = CreateFileW(errors_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(errors, INVALID_HANDLE_VALUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = errors;
    startup.hStdError = errors;
    std::wstring line = L"\"" + fs::path(QUARVEL_BINARY).wstring() + L"\" a.qvx";
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP,
                       nullptr, dir.path().c_str(), &startup, &process);
    CloseHandle(errors);
    ASSERT_TRUE(started);
    CloseHandle(process.hThread);

    const fs::path large = dir.path() / "large";
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      std::error_code ignored;
      const std::uintmax_t size = fs::file_size(large, ignored);
      if (!ignored && size > 0 && size < kLarge) break;
      if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0 ||
          std::chrono::steady_clock::now() > give_up) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    const std::optional<DWORD> status = break_and_wait(process);
    if (!status) GTEST_SKIP() << "no console to send Ctrl-Break through";
    if (*status == 0) continue;  // it finished first: again

    EXPECT_EQ(*status, static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
    EXPECT_FALSE(fs::exists(large));
    EXPECT_EQ(dir.read("first"), testkit::bytes_of("1111"));
    const std::string said = testing_support::read_captured_stream(errors_path);
    EXPECT_NE(said.find("Interrupted (Ctrl-Break); the files being written were removed"),
              std::string::npos)
        << said;
    return;
  }
  FAIL() << "the program was never caught part-way through its file";
}

// Ctrl-Break at random moments of runs over many small files: every file
// left is whole. Each start of the program costs most of a second under Wine,
// so there are few rounds.
TEST(InterruptionAtAnyMoment, EveryFileLeftIsWhole) {
  AllocConsole();
  TempDir input;
  const testing_support::WholeExtraction whole = testing_support::extract_whole(input, 4);
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<long long> moment(0, whole.span.count() / 2);
  int cut_short = 0;
  for (int round = 0; round < 6; ++round) {
    TempDir output;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    std::wstring line = L"\"" + fs::path(QUARVEL_BINARY).wstring() + L"\" \"" +
                        fs::path(whole.archive).wstring() + L"\"";
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                               CREATE_NEW_PROCESS_GROUP, nullptr, output.path().c_str(), &startup,
                               &process));
    CloseHandle(process.hThread);
    // Once it writes, a moment within its work.
    while (fs::is_empty(output.path()) &&
           WaitForSingleObject(process.hProcess, 1) == WAIT_TIMEOUT) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    const std::optional<DWORD> status = break_and_wait(process);
    if (!status) GTEST_SKIP() << "no console to send Ctrl-Break through";
    ASSERT_TRUE(*status == 0 || *status == static_cast<DWORD>(STATUS_CONTROL_C_EXIT))
        << "round " << round << ": status " << *status;
    const std::map<std::string, ByteVector> left = output.tree();
    if (*status != 0 && !left.empty() && left.size() < whole.tree.size()) ++cut_short;
    EXPECT_EQ(testing_support::first_damaged(left, whole), "")
        << "round " << round << ", seed " << seed;
  }
  EXPECT_GT(cut_short, 0) << "seed " << seed;
}

// A closed pipe is no signal on Windows but a failed write: the run stops at
// it all the same, the files being written removed, with the failure status,
// and every file left is whole. The lister, which writes no file, says
// nothing.
TEST(ClosedStandardOutput, FailedWriteEndsTheRunWithEveryFileLeftWhole) {
  TempDir dir;
  dir.write("a.qvx", testkit::build_archive(files_with_long_names(1)));
  const fs::path archive = dir.path() / "a.qvx";
  TempDir whole;
  ASSERT_EQ(
      testing_support::run_quarvel({testing_support::utf8_string(archive)}, whole.str()).status, 0);
  const std::map<std::string, testkit::ByteVector> expected = whole.tree();
  for (const bool list : {false, true}) {
    TempDir out;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inherit, 0));
    CloseHandle(read_end);  // no reader: every write fails
    const fs::path errors_path = dir.path() / (list ? "list-errors.txt" : "errors.txt");
    HANDLE errors = CreateFileW(errors_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(errors, INVALID_HANDLE_VALUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write_end;
    startup.hStdError = errors;
    std::wstring line = L"\"" + fs::path(list ? QUARVEL_LIST_BINARY : QUARVEL_BINARY).wstring() +
                        L"\"" + (list ? L"" : L" -v") + L" \"" + archive.wstring() + L"\"";
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        out.path().c_str(), &startup, &process);
    CloseHandle(write_end);
    CloseHandle(errors);
    ASSERT_TRUE(started);
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, 60'000);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);

    const std::string said = testing_support::read_captured_stream(errors_path);
    EXPECT_EQ(static_cast<int>(status), testing_support::kExitFailure) << said;
    if (list) {
      EXPECT_EQ(said, "");
      continue;
    }
    const std::map<std::string, testkit::ByteVector> left = out.tree();
    for (const auto& [name, bytes] : left) {
      const auto found = expected.find(name);
      EXPECT_TRUE(found != expected.end() && found->second == bytes) << name << " is not whole";
    }
    // It stopped at the failed write, not at the end with a line about it.
    // (With workers every entry may be written before the first line is.)
    EXPECT_EQ(said.find("Could not write"), std::string::npos) << said;
    if (const char* threads = std::getenv("QUARVEL_THREADS");
        threads != nullptr && std::string_view(threads) == "1") {
      EXPECT_LT(left.size(), expected.size()) << "the run went on past the failed write";
    }
  }
}

}  // namespace
}  // namespace quarvel
#else
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support_lib/run_program.h"
#include "tests/support_lib/sanitizer_build.h"
#include "tests/support_lib/temp_dir.h"
#include "tests/support_lib/whole_extraction.h"
#include "tools/testkit/archive_builder.h"

namespace quarvel {
namespace {

using testing_support::ByteVector;
using testing_support::TempDir;
namespace fs = std::filesystem;

// Large enough that writing it takes a while on any disk, small enough to be
// cheap: it is a hole in a sparse file, and the output is removed unfinished.
constexpr std::uint32_t kLarge = std::uint32_t{128} << 20;

std::optional<std::uint64_t> size_of(const fs::path& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

enum class Stream { terminal, pipe };

struct InterruptCase {
  const char* name;
  bool pack;  // quarvel-pack rather than quarvel
  Stream stream;
  int signal_number;
  const char* request;  // as the line names it
};

void PrintTo(const InterruptCase& c, std::ostream* out) {
  *out << c.name;
}

struct Interrupted {
  bool caught_mid_file = false;
  std::string errors;
  int signal_number = 0;  // what ended it, 0 when it exited
};

// Starts the program with standard error on a new pseudo-terminal (its
// controlling terminal, so that Ctrl-C there reaches it) or a pipe, stops it
// once `partial` says its output is part-written, sends the request and lets
// it go on.
Interrupted interrupt(const InterruptCase& c, const std::vector<std::string>& arguments,
                      const std::string& directory, const std::function<bool()>& partial) {
  int read_end = -1;
  int write_end = -1;
  std::string terminal_name;
  if (c.stream == Stream::terminal) {
    read_end = posix_openpt(O_RDWR | O_NOCTTY);
    if (read_end < 0 || grantpt(read_end) != 0 || unlockpt(read_end) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    terminal_name = ptsname(read_end);
  } else {
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("no pipe");
    read_end = ends[0];
    write_end = ends[1];
  }
  const std::string program = c.pack ? QUARVEL_PACK_BINARY : QUARVEL_BINARY;
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    setsid();
    const int error_fd =
        c.stream == Stream::terminal ? open(terminal_name.c_str(), O_RDWR) : write_end;
    const int null = open("/dev/null", O_RDWR);
    if (error_fd < 0 || null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 ||
        dup2(error_fd, 2) < 0 || chdir(directory.c_str()) != 0) {
      _exit(127);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  if (write_end >= 0) close(write_end);

  Interrupted run;
  int wait_status = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!partial()) {
    if (waitpid(child, &wait_status, WNOHANG) == child ||
        std::chrono::steady_clock::now() > give_up) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  if (kill(child, SIGSTOP) == 0 && waitpid(child, &wait_status, WUNTRACED) == child &&
      WIFSTOPPED(wait_status)) {
    run.caught_mid_file = partial();
    if (c.stream == Stream::terminal && c.signal_number == SIGINT) {
      const char interrupt_character = '\x03';  // what Ctrl-C types
      if (write(read_end, &interrupt_character, 1) != 1) kill(child, SIGINT);
    } else {
      kill(child, c.signal_number);
    }
    kill(child, SIGCONT);
    char buffer[4096];
    for (;;) {
      pollfd wanted{read_end, POLLIN, 0};
      // A guard against a hang, not a measure of anything.
      if (poll(&wanted, 1, 60'000) <= 0) {
        kill(child, SIGKILL);
        break;
      }
      const ssize_t got = read(read_end, buffer, sizeof(buffer));
      if (got <= 0) break;  // end of the pipe, EIO once the terminal's last writer is gone
      run.errors.append(buffer, static_cast<std::size_t>(got));
    }
    while (waitpid(child, &wait_status, 0) != child) {
    }
  }
  close(read_end);
  if (WIFSIGNALED(wait_status)) run.signal_number = WTERMSIG(wait_status);
  return run;
}

class Interruption : public testing::TestWithParam<InterruptCase> {};

TEST_P(Interruption, RemovesTheFileBeingWrittenAndEndsByTheSignal) {
  const InterruptCase& c = GetParam();
  // A run can rarely finish the file between two looks at it: then again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    TempDir dir;
    fs::path being_written;
    std::uint64_t whole = 0;
    std::vector<std::string> arguments;
    if (c.pack) {
      fs::create_directories(dir.path() / "tree");
      std::ofstream(dir.path() / "tree" / "small.txt") << "small";
      std::ofstream(dir.path() / "tree" / "large.bin");
      fs::resize_file(dir.path() / "tree" / "large.bin", kLarge);
      being_written = dir.path() / "out.qvx.part";
      arguments = {"tree", "out.qvx"};
      whole = std::uint64_t{kLarge} + 1;  // anything but its name going away
    } else {
      // The directories made for it go with it.
      testkit::write_sparse_archive(
          dir.path() / "a.qvx",
          {testkit::file("first", testkit::bytes_of("1111")), testkit::push("deep"),
           testkit::push("er"), testkit::file("large", {})},
          3, kLarge);
      being_written = dir.path() / "deep" / "er" / "large";
      arguments = {"a.qvx"};
      whole = kLarge;
    }
    const auto partial = [&] {
      const std::optional<std::uint64_t> size = size_of(being_written);
      return size && *size > 0 && *size < whole;
    };
    const Interrupted run = interrupt(c, arguments, dir.str(), partial);
    if (!run.caught_mid_file) continue;

    EXPECT_EQ(run.signal_number, c.signal_number);
    EXPECT_NE(run.errors.find(std::string("Interrupted (") + c.request +
                              "); the files being written were removed"),
              std::string::npos)
        << run.errors;
    EXPECT_FALSE(fs::exists(being_written));
    if (c.pack) {
      EXPECT_FALSE(fs::exists(dir.path() / "out.qvx"));
      EXPECT_EQ(dir.listing(), "tree/\ntree/large.bin\ntree/small.txt\n");
    } else {
      EXPECT_EQ(dir.listing(), "a.qvx\nfirst\n");
      EXPECT_EQ(dir.read("first"), testkit::bytes_of("1111"));
    }
    return;
  }
  FAIL() << "the program was never caught part-way through its file";
}

INSTANTIATE_TEST_SUITE_P(
    Requests, Interruption,
    testing::Values(InterruptCase{"CtrlCAtATerminal", false, Stream::terminal, SIGINT, "SIGINT"},
                    InterruptCase{"SigtermAtATerminal", false, Stream::terminal, SIGTERM,
                                  "SIGTERM"},
                    InterruptCase{"SigintIntoAPipe", false, Stream::pipe, SIGINT, "SIGINT"},
                    InterruptCase{"SigtermIntoAPipe", false, Stream::pipe, SIGTERM, "SIGTERM"},
                    InterruptCase{"PackerCtrlC", true, Stream::terminal, SIGINT, "SIGINT"},
                    InterruptCase{"PackerSighup", true, Stream::pipe, SIGHUP, "SIGHUP"}),
    [](const testing::TestParamInfo<InterruptCase>& row) { return std::string(row.param.name); });

pid_t start_quiet(const std::string& archive, const std::string& directory) {
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0 ||
        chdir(directory.c_str()) != 0) {
      _exit(127);
    }
    execl(QUARVEL_BINARY, QUARVEL_BINARY, archive.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// With QUARVEL_THREADS as the suite sets it: both thread modes, one per pass.
TEST(InterruptionAtAnyMoment, EveryFileLeftIsWhole) {
  TempDir input;
  const testing_support::WholeExtraction whole = testing_support::extract_whole(input, 12);
  // Each run under a sanitizer costs many times as much.
  const bool sanitized =
      testing_support::kAddressSanitizerBuild || testing_support::kThreadSanitizerBuild;
  const int rounds = sanitized ? 12 : 60;
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<long long> moment(0, whole.span.count() * 5 / 4);
  int cut_short = 0;
  for (int round = 0; round < rounds; ++round) {
    TempDir output;
    const pid_t child = start_quiet(whole.archive, output.str());
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill(child, SIGINT);
    int wait_status = 0;
    while (waitpid(child, &wait_status, 0) != child) {
    }
    const bool by_signal = WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGINT;
    ASSERT_TRUE(by_signal || (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0))
        << "round " << round << ", seed " << seed << ": status " << wait_status;
    const std::map<std::string, ByteVector> left = output.tree();
    if (by_signal && !left.empty() && left.size() < whole.tree.size()) ++cut_short;
    ASSERT_EQ(testing_support::first_damaged(left, whole), "")
        << "round " << round << ", seed " << seed;
  }
  // Otherwise the requests all came before or after the work.
  EXPECT_GT(cut_short, 0) << "seed " << seed;
}

struct ClosedOutput {
  int status = -1;
  std::string errors;
};

// Runs `program` with standard output into `head -c 1`, which reads the
// first byte and goes away: the status is the program's own.
ClosedOutput run_into_head(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& directory) {
  std::vector<std::string> shell{"-c", "{ \"$0\" \"$@\"; echo \"status $?\" >&2; } | head -c 1",
                                 program};
  shell.insert(shell.end(), arguments.begin(), arguments.end());
  const testing_support::ProgramResult run =
      testing_support::run_program("/bin/sh", shell, directory);
  ClosedOutput result;
  const std::size_t at = run.errors.rfind("status ");
  if (at != std::string::npos) result.status = std::stoi(run.errors.substr(at + 7));
  result.errors = run.errors.substr(0, at);
  return result;
}

// A standard output closed under the program (`| head`) ends it as SIGPIPE
// does (141), after the files being written are removed: every file left is
// whole, and a pack leaves no OUTPUT. The lister, which writes no file, says
// nothing.
TEST(ClosedStandardOutput, EndsTheRunAsSigpipeWithEveryFileLeftWhole) {
  TempDir dir;
  dir.write("a.qvx", testkit::build_archive(files_with_long_names(4)));
  const std::string archive = (dir.path() / "a.qvx").string();
  TempDir whole;
  ASSERT_EQ(testing_support::run_quarvel({archive}, whole.str()).status, 0);
  const std::map<std::string, testkit::ByteVector> expected = whole.tree();

  TempDir out;
  const ClosedOutput extracted = run_into_head(QUARVEL_BINARY, {"-v", archive}, out.str());
  EXPECT_EQ(extracted.status, 128 + SIGPIPE) << extracted.errors;
  const std::map<std::string, testkit::ByteVector> left = out.tree();
  for (const auto& [name, bytes] : left) {
    const auto found = expected.find(name);
    EXPECT_TRUE(found != expected.end() && found->second == bytes)
        << name << " is not whole: " << bytes.size() << " bytes";
  }

  const ClosedOutput listed = run_into_head(QUARVEL_LIST_BINARY, {archive}, dir.str());
  EXPECT_EQ(listed.status, 128 + SIGPIPE);
  EXPECT_EQ(listed.errors, "");

  const ClosedOutput packed =
      run_into_head(QUARVEL_PACK_BINARY, {"-v", whole.str(), "new.qvx"}, dir.str());
  EXPECT_EQ(packed.status, 128 + SIGPIPE) << packed.errors;
  EXPECT_FALSE(fs::exists(dir.path() / "new.qvx"));
  EXPECT_FALSE(fs::exists(dir.path() / "new.qvx.part"));
}

// The rename over OUTPUT is the moment a pack is done: a SIGINT at any time
// around it leaves either the old OUTPUT and a failure status, or the new
// archive and status 0, never the new archive with the status of an
// interrupted run.
TEST(InterruptedPack, StatusSaysWhetherOutputWasReplaced) {
  if (const char* threads = std::getenv("QUARVEL_THREADS");
      threads != nullptr && std::string_view(threads) == "1") {
    GTEST_SKIP() << "the packer has one thread either way; the suite's other pass covers it";
  }
  TempDir dir;
  fs::create_directories(dir.path() / "tree");
  for (int f = 0; f < 40; ++f) {
    std::ofstream(dir.path() / "tree" / ("f" + std::to_string(f) + ".bin"), std::ios::binary)
        << std::string(200000, static_cast<char>('a' + f % 26));
  }
  const std::string program = QUARVEL_PACK_BINARY;
  const auto pack = [&](std::chrono::microseconds delay) {
    const pid_t child = fork();
    if (child == 0) {
      const int null = open("/dev/null", O_RDWR);
      if (null < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0 || chdir(dir.str().c_str()) != 0)
        _exit(127);
      execl(program.c_str(), program.c_str(), "tree", "out.qvx", static_cast<char*>(nullptr));
      _exit(127);
    }
    if (delay.count() >= 0) {
      std::this_thread::sleep_for(delay);
      kill(child, SIGINT);
    }
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    return wait_status;
  };
  // The new archive, and the time a pack takes.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(pack(std::chrono::microseconds(-1)), 0);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  const testkit::ByteVector packed = dir.read("out.qvx");
  const testkit::ByteVector old = testkit::bytes_of("the old archive");

  int replaced = 0;
  int kept = 0;
  // Fewer under the sanitizers, whose runs are slower but no less spread.
  const int attempts =
      testing_support::kAddressSanitizerBuild || testing_support::kThreadSanitizerBuild ? 30 : 60;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    dir.write("out.qvx", old);
    // From half the time a pack takes to a little past its end.
    const auto delay = took / 2 + took * (attempt % 30) / 40;
    const int wait_status = pack(delay);
    const testkit::ByteVector now = dir.read("out.qvx");
    if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) {
      EXPECT_EQ(now, packed) << "status 0 with the old OUTPUT";
      ++replaced;
    } else {
      EXPECT_TRUE(WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGINT) << wait_status;
      EXPECT_EQ(now, old) << "an interrupted run replaced OUTPUT";
      ++kept;
    }
  }
  RecordProperty("replaced", replaced);
  RecordProperty("kept", kept);
}

}  // namespace
}  // namespace quarvel
#endif
