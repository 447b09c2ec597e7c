// Windows side of stopping on request: the console's control events, which
// the system delivers on a thread of their own.
#include <windows.h>
//
#include <io.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "host/host.h"

namespace quarvel::host {
namespace {

// Running: a request stops the process. Held: a request waits for the
// release. Dropped: requests are let go.
enum StopState : int { kRunning, kStopping, kHeld, kDropped };

StopHandler stop_handler = nullptr;
std::atomic<int> state{kRunning};

const char* name_of(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return "Ctrl-C";
    case CTRL_BREAK_EVENT:
      return "Ctrl-Break";
    case CTRL_CLOSE_EVENT:
      return "console closed";
    default:
      return "log-off or shut-down";
  }
}

BOOL WINAPI on_console_event(DWORD event) {
  // The system calls this on a thread of its own, which may wait.
  for (int current = kRunning; !state.compare_exchange_strong(current, kStopping);
       current = kRunning) {
    if (current == kStopping) await_stop();
    if (current == kDropped) return TRUE;
    Sleep(1);
  }
  stop_handler(name_of(event));
  // What a console program that Ctrl-C ended reports.
  TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return TRUE;
}

void wait_if_stopping() {
  if (state.load() == kStopping) await_stop();
}

// Only the first request uses them: the handler allocates nothing, since the
// threads it interrupts may hold the heap's lock.
wchar_t wide_path[32768];
wchar_t full_path[32768 + 8];

}  // namespace

// A closed pipe is a failed write on Windows, no event: `claim_stop` serves.
void install_stop_handlers(StopHandler on_stop, StopHandler) {
  stop_handler = on_stop;
  SetConsoleCtrlHandler(on_console_event, TRUE);
  std::atexit(wait_if_stopping);
}

bool claim_stop() {
  int current = kRunning;
  if (state.compare_exchange_strong(current, kStopping)) return true;
  if (current == kDropped) return false;
  await_stop();
}

bool write_failed_for_closed_pipe() {
  // The run-time's errno for it varies (EPIPE, EINVAL); the system's error
  // does not.
  const DWORD error = GetLastError();
  return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || errno == EPIPE;
}

void hold_stop_requests() {
  int current = kRunning;
  if (state.compare_exchange_strong(current, kHeld) || current == kDropped) return;
  await_stop();
}

void release_stop_requests() {
  // A request that came meanwhile takes it from here.
  int current = kHeld;
  state.compare_exchange_strong(current, kRunning);
}

void drop_stop_requests() {
  state.store(kDropped);
}

void await_stop() {
  for (;;) Sleep(INFINITE);
}

namespace {

// `path` as the \\?\ form of its full path, which takes any length, in
// full_path; the path as it stands when there is no full path to be had, and
// false when it is no UTF-8.
bool full_wide_path(const char* path, const wchar_t*& result) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, path, -1, wide_path, 32768);
  if (length <= 0) return false;
  result = wide_path;
  wcscpy(full_path, L"\\\\?\\");
  const DWORD full = GetFullPathNameW(wide_path, 32768, full_path + 4, nullptr);
  if (full == 0 || full >= 32768) return true;
  if (full_path[4] == L'\\' && full_path[5] == L'\\') {
    // A UNC path: \\?\UNC\server\share.
    wmemmove(full_path + 8, full_path + 6, full - 1);
    wmemcpy(full_path + 4, L"UNC\\", 4);
  }
  result = full_path;
  return true;
}

}  // namespace

void remove_for_stop(const char* path, FileHandle file) {
  // The writer's next write fails; nothing is said any more, and the
  // process ends before the writer could go on.
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file));
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  const wchar_t* name = nullptr;
  if (full_wide_path(path, name)) DeleteFileW(name);
}

void remove_directory_for_stop(const char* path) {
  const wchar_t* name = nullptr;
  if (full_wide_path(path, name)) RemoveDirectoryW(name);
}

// The console's events come on a thread of their own, which never
// interrupts a creation.
void mask_stop_requests_here() {}
void unmask_stop_requests_here() {}

void ignore_file_size_signal() {}

}  // namespace quarvel::host
