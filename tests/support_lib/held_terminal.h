// Runs a program as a person at a terminal would see it: standard error on a
// real pseudo-terminal (or a pipe) that holds back the program's output until
// the test lets it go, so that any run lasts long enough for a progress line,
// on any machine. POSIX only: a Windows console cannot be driven this way.
#pragma once
#if !defined(_WIN32)

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quarvel::testing_support {

inline constexpr auto kHeldFor = std::chrono::seconds(2);

struct HeldRun {
  std::string errors;  // everything the program wrote to standard error
  int status = -1;     // its exit status; -1 when a signal ended it
};

// Called after each read with everything read so far and the program's
// process id (to signal it once its output shows something, say).
using OnOutput = std::function<void(const std::string& errors, int process)>;

// Runs `command` (the program's path first) in `directory`, standard input
// and output on /dev/null and standard error on `error_fd`, which the caller
// has made hold back output. After kHeldFor, `release` lets it go, and
// everything is read back from `read_fd` until the program has gone. With
// `controlling`, `error_fd` (a terminal) becomes the program's controlling
// terminal, in a session of its own, so that a Ctrl-C typed there reaches it.
HeldRun run_held(const std::vector<std::string>& command, const std::string& directory,
                 int error_fd, int read_fd, const std::function<void()>& release,
                 const OnOutput& on_output = {}, bool controlling = false);

// A pseudo-terminal `columns` wide whose output is suspended (as Ctrl-S does).
struct HeldTerminal {
  int master = -1;
  int terminal = -1;
};
HeldTerminal open_held_terminal(std::size_t columns);

// `command` with standard error on a held terminal `columns` wide, let go
// after kHeldFor; the terminal is closed again afterwards.
HeldRun run_on_held_terminal(const std::vector<std::string>& command, const std::string& directory,
                             std::size_t columns, const OnOutput& on_output = {});

}  // namespace quarvel::testing_support
#endif
