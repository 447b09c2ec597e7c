// Runs a program as a user would: in a given working directory, with its
// standard error captured.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quarvel::testing_support {

// The program's statuses -1 and -2 as the host reports them: the low byte of
// the status on POSIX hosts, the whole exit code on Windows.
#if defined(_WIN32)
inline constexpr int kExitFailure = -1;
inline constexpr int kExitCrash = -2;
#else
inline constexpr int kExitFailure = 255;
inline constexpr int kExitCrash = 254;
#endif

struct ProgramResult {
  // POSIX: exit status (0-255), or 128 + signal number; Windows: the exit code.
  int status = -1;
  std::string errors;  // everything written to standard error
  std::string output;  // everything written to standard output
  // The program's own peak resident memory (of the last program it ran; on
  // Windows its peak working set), without what the test process held.
  long peak_resident_kib = 0;
};

ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& working_directory);

// For the platforms' runners: what a child wrote to a capture file (empty
// when it wrote nothing).
std::string read_captured_stream(const std::filesystem::path& path);

#if defined(_WIN32)
// For the Windows runners: UTF-8 as UTF-16, and a command line quoted the way
// the started program's run-time splits it again.
std::wstring wide_text(const std::string& utf8);
std::wstring command_line_of(const std::string& program, const std::vector<std::string>& arguments);
#endif

// Whether the tests run under Wine rather than on Windows itself (never on a
// POSIX host), for what Wine does not do as Windows does.
bool running_under_wine();

// `text` as the programs show paths on this host: with "\\" for every "/" on
// Windows.
std::string as_shown(std::string text);

// A program's peak memory less what the host counts before it does any work
// (its peak for `--version`, measured once per program in this run). Only
// under Wine, whose working set holds Wine's own libraries (some 17 MiB); on
// other hosts the peak is the program's own and is returned as it is.
long peak_above_start_kib(const ProgramResult& result, const std::string& program);

// The shipped binary, and its companions.
ProgramResult run_quarvel(const std::vector<std::string>& arguments,
                          const std::string& working_directory);
ProgramResult run_quarvel_pack(const std::vector<std::string>& arguments,
                               const std::string& working_directory);
ProgramResult run_quarvel_list(const std::vector<std::string>& arguments,
                               const std::string& working_directory);

}  // namespace quarvel::testing_support
