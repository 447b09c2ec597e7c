// POSIX side of stopping on request: the stop signals' handler, and the
// signal a write past the file-size limit would send.
#include <pthread.h>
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

// The calling thread's signal mask before hold_stop_requests.
thread_local sigset_t mask_before_hold;

sigset_t stop_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kStopSignals) sigaddset(&set, signal_number);
  return set;
}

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
  action.sa_mask = stop_signal_set();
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

void remove_directory_for_stop(const char* path) {
  rmdir(path);
}

// Without handlers (tests, tools) there is nothing to hold off.
void hold_stop_requests() {
  if (stop_handler == nullptr) return;
  const sigset_t stop_set = stop_signal_set();
  pthread_sigmask(SIG_BLOCK, &stop_set, &mask_before_hold);
}

void release_stop_requests() {
  if (stop_handler == nullptr) return;
  pthread_sigmask(SIG_SETMASK, &mask_before_hold, nullptr);
}

void ignore_file_size_signal() {
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace quarvel::host
