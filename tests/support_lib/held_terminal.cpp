/*
 * Forks a program whose standard error is a descriptor with its output held back, waits, releases
 * it, then drains the other end and reaps the child. The pseudo-terminal pair serves as both ends:
 * the child writes to the terminal side and the parent reads the master side.
 */
#if !defined(_WIN32)
#include "tests/support_lib/held_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace quarvel::testing_support {

HeldRun run_held(const std::vector<std::string>& command, const std::string& directory,
                 int error_fd, int read_fd, const std::function<void()>& release,
                 const OnOutput& on_output, bool controlling) {
  std::vector<char*> argv;
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  // execv needs the closing null. The pointers borrow from `command`, and the array is filled
  // before the fork, so the child allocates nothing.
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int in = open("/dev/null", O_RDWR);
    if (in < 0 || dup2(in, 0) < 0 || dup2(in, 1) < 0 || dup2(error_fd, 2) < 0 ||
        chdir(directory.c_str()) != 0) {
      _exit(127);
    }
    // setsid comes first because only a session leader can take a controlling terminal; descriptor
    // 2 is already `error_fd` here.
    if (controlling && (setsid() < 0 || ioctl(2, TIOCSCTTY, 0) != 0)) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::this_thread::sleep_for(kHeldFor);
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
    if (on_output) on_output(run.errors, child);
  }
  int wait_status = 0;
  if (waitpid(child, &wait_status, 0) == child && WIFEXITED(wait_status)) {
    run.status = WEXITSTATUS(wait_status);
  }
  return run;
}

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
  // Output is suspended before any child holds the terminal, so even its first byte waits.
  if (held.terminal < 0 || ioctl(held.terminal, TIOCSWINSZ, &size) != 0 ||
      tcflow(held.terminal, TCOOFF) != 0) {
    throw std::runtime_error("pseudo-terminal refused its settings");
  }
  return held;
}

HeldRun run_on_held_terminal(const std::vector<std::string>& command, const std::string& directory,
                             std::size_t columns, const OnOutput& on_output) {
  const HeldTerminal held = open_held_terminal(columns);
  const HeldRun run = run_held(
      command, directory, held.terminal, held.master,
      [&] {
        // The parent's copy must be closed too: while it stays open the master never reports the
        // last writer gone, and the read loop would sit out its 120 seconds.
        tcflow(held.terminal, TCOON);
        close(held.terminal);
      },
      on_output);
  close(held.master);
  return run;
}

}  // namespace quarvel::testing_support
#endif
