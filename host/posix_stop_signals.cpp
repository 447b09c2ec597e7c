// POSIX side of stopping on request: the stop signals' handler, and the
// signal a write past the file-size limit would send.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "host/host.h"

namespace quarvel::host {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

StopHandler stop_handler = nullptr;
std::atomic<bool> stopping{false};

const char* name_of(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "SIGHUP";
  }
}

void on_stop_signal(int signal_number) {
  // A second request, on another thread, waits for the first to end things.
  if (stopping.exchange(true)) return;
  const int saved_errno = errno;
  stop_handler(name_of(signal_number));
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  // Blocked while the handler runs, so delivered as it returns: the process
  // ends with the signal, as a shell expects (130 for SIGINT, 143 for SIGTERM).
  raise(signal_number);
  errno = saved_errno;
}

// exit() on one thread while a handler removes files on another waits for
// the handler's end.
void wait_if_stopping() {
  if (stopping.load()) await_stop();
}

}  // namespace

void install_stop_handlers(StopHandler on_stop) {
  stop_handler = on_stop;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kStopSignals) sigaddset(&action.sa_mask, signal_number);
  for (int signal_number : kStopSignals) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0) continue;
    if (current.sa_handler == SIG_IGN) continue;  // nohup, a background job
    sigaction(signal_number, &action, nullptr);
  }
  std::atexit(wait_if_stopping);
}

void await_stop() {
  for (;;) pause();
}

void remove_for_stop(const char* path, FileHandle) {
  unlink(path);
}

void ignore_file_size_signal() {
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace quarvel::host
