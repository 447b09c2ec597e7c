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

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Running: a request stops the process. Held: a request is noted for the
// release. Dropped: requests are let go.
enum StopState : int { kRunning, kStopping, kHeld, kHeldAndAsked, kDropped };

StopHandler stop_handler = nullptr;
StopHandler output_closed_handler = nullptr;
std::atomic<int> state{kRunning};
std::atomic<int> held_signal{0};

// The calling thread's signal mask before mask_stop_requests_here.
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
    case SIGPIPE:
      return "SIGPIPE";
    default:
      return "SIGHUP";
  }
}

// With the state at kStopping: the handler's work, then the signal's own end.
void stop_by(int signal_number) {
  (signal_number == SIGPIPE ? output_closed_handler : stop_handler)(name_of(signal_number));
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  // In a handler the signal is blocked, so delivered as it returns: the
  // process ends with it, as a shell expects (130 for SIGINT, 143 for
  // SIGTERM, 141 for SIGPIPE). Outside one it is delivered at once.
  raise(signal_number);
}

void on_stop_signal(int signal_number) {
  const int saved_errno = errno;
  int current = kRunning;
  if (state.compare_exchange_strong(current, kStopping)) {
    stop_by(signal_number);
  } else if (current == kHeld) {
    held_signal.store(signal_number);
    state.compare_exchange_strong(current, kHeldAndAsked);
  }
  // Otherwise a second request, on another thread, waits for the first to
  // end things, or the requests were dropped.
  errno = saved_errno;
}

// exit() on one thread while a handler removes files on another waits for
// the handler's end.
void wait_if_stopping() {
  if (state.load() == kStopping) await_stop();
}

}  // namespace

void install_stop_handlers(StopHandler on_stop, StopHandler on_output_closed) {
  stop_handler = on_stop;
  output_closed_handler = on_output_closed;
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

bool claim_stop() {
  int current = kRunning;
  if (state.compare_exchange_strong(current, kStopping)) return true;
  if (current == kDropped) return false;
  await_stop();
}

bool write_failed_for_closed_pipe() {
  return errno == EPIPE;
}

void hold_stop_requests() {
  int current = kRunning;
  if (state.compare_exchange_strong(current, kHeld) || current == kDropped) return;
  await_stop();
}

void release_stop_requests() {
  int current = kHeld;
  if (state.compare_exchange_strong(current, kRunning) || current != kHeldAndAsked) return;
  // Asked meanwhile: stopped now as the request would have stopped it.
  state.store(kStopping);
  stop_by(held_signal.load());
  await_stop();
}

void drop_stop_requests() {
  state.store(kDropped);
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

// Without handlers (tests, tools) there is nothing to keep off.
void mask_stop_requests_here() {
  if (stop_handler == nullptr) return;
  const sigset_t stop_set = stop_signal_set();
  pthread_sigmask(SIG_BLOCK, &stop_set, &mask_before_hold);
}

void unmask_stop_requests_here() {
  if (stop_handler == nullptr) return;
  pthread_sigmask(SIG_SETMASK, &mask_before_hold, nullptr);
}

void ignore_file_size_signal() {
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace quarvel::host
