// Windows side of the crash reporter: the process's top-level exception
// filter, which hands over the exception record's code and address, the site
// of a throw that nothing caught, and the two calls the report ends with.
#include <unwind.h>
#include <windows.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "base/exception_codes.h"
#include "host/host.h"
#include "host/throw_site.h"
#include "host/windows_console.h"

// The run-time's throw functions, for finding the frame that called them.
extern "C" void __cxa_throw(void*, void*, void (*)(void*));
extern "C" void __cxa_rethrow();

namespace quarvel {
namespace {

host::FaultHandler fault_handler = nullptr;

// Codes under which the 64-bit run-time's own unwinder raises a thrown
// exception ("GCC" and the two codes after it). When no frame catches one,
// the unwinder must get control back to end in the terminate handler, as the
// filter this one replaces let it.
bool is_unwinder_code(const EXCEPTION_RECORD& record) {
  const DWORD code = record.ExceptionCode & 0x20FFFFFFu;
  return code == 0x20474343u && (record.ExceptionFlags & EXCEPTION_NONCONTINUABLE) == 0;
}

LONG WINAPI top_level_filter(EXCEPTION_POINTERS* information) {
  const EXCEPTION_RECORD& record = *information->ExceptionRecord;
  if (is_unwinder_code(record)) return EXCEPTION_CONTINUE_EXECUTION;
  fault_handler(static_cast<std::uint32_t>(record.ExceptionCode),
                reinterpret_cast<std::uintptr_t>(record.ExceptionAddress));
  return EXCEPTION_EXECUTE_HANDLER;  // not reached: the handler ends the process
}

std::uintptr_t throw_site();

// abort() raises SIGABRT before it ends the process with a status of its own.
// Reported with the signal number as the code, as on POSIX hosts; but the
// 64-bit unwinder aborts when a rethrown exception finds no handler, and
// that is an exception nothing caught.
void on_abort(int signal_number) {
  if (std::uncaught_exceptions() > 0) fault_handler(kExceptionCppException, throw_site());
  fault_handler(static_cast<std::uint32_t>(signal_number), 0);
}

bool is_throw_function(std::uintptr_t address) {
  void* start = _Unwind_FindEnclosingFunction(reinterpret_cast<void*>(address));
  return start == reinterpret_cast<void*>(&__cxa_throw) ||
         start == reinterpret_cast<void*>(&__cxa_rethrow);
}

// Room on the thread's own stack for the report after a stack overflow: the
// filter runs on the stack that ran out.
constexpr ULONG kStackKeptForTheReport = 64 * 1024;

void write_bytes(HANDLE stream, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD put = 0;
    const auto chunk = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
    // Nowhere left to say it; the process ends all the same.
    if (!WriteFile(stream, data, chunk, &put, nullptr) || put == 0) return;
    data += put;
    size -= put;
  }
}

std::uintptr_t throw_site() {
  return host_detail::find_throw_site<is_throw_function>();
}

}  // namespace

namespace host {

void install_fault_handlers(FaultHandler on_fault) {
  fault_handler = on_fault;
  ULONG guarantee = kStackKeptForTheReport;
  SetThreadStackGuarantee(&guarantee);
  SetUnhandledExceptionFilter(top_level_filter);
  std::signal(SIGABRT, on_abort);
}

std::uintptr_t uncaught_throw_address() {
  return throw_site();
}

void write_error_stream(std::string_view text) {
  HANDLE stream = GetStdHandle(STD_ERROR_HANDLE);
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  if (GetConsoleMode(stream, &mode)) {
    windows::write_console(stream, text);
  } else {
    // Redirected: the UTF-8 bytes as they are, line ends included, exactly
    // what a POSIX host writes.
    write_bytes(stream, text.data(), text.size());
  }
}

void exit_now(int status) {
  // The exit code is the status itself: -2 is 0xFFFFFFFE.
  std::_Exit(status);
}

}  // namespace host
}  // namespace quarvel
