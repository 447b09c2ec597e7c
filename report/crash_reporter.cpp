#include "report/crash_reporter.h"

#include <cstddef>
#include <exception>
#include <string_view>

#include "base/run_status.h"
#include "host/host.h"
#include "report/progress_meter.h"

namespace quarvel {
namespace {

struct NamedCode {
  std::uint32_t code;
  const char* name;
};

constexpr NamedCode kExceptionNames[] = {
    {kExceptionGuardPage, "EXCEPTION_GUARD_PAGE"},
    {kExceptionDatatypeMisalignment, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {kExceptionBreakpoint, "EXCEPTION_BREAKPOINT"},
    {kExceptionSingleStep, "EXCEPTION_SINGLE_STEP"},
    {kExceptionAccessViolation, "EXCEPTION_ACCESS_VIOLATION"},
    {kExceptionInPageError, "EXCEPTION_IN_PAGE_ERROR"},
    {kExceptionInvalidHandle, "EXCEPTION_INVALID_HANDLE"},
    {kExceptionIllegalInstruction, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {kExceptionNoncontinuableException, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {kExceptionInvalidDisposition, "EXCEPTION_INVALID_DISPOSITION"},
    {kExceptionArrayBoundsExceeded, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {kExceptionFltDenormalOperand, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {kExceptionFltDivideByZero, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {kExceptionFltInexactResult, "EXCEPTION_FLT_INEXACT_RESULT"},
    {kExceptionFltInvalidOperation, "EXCEPTION_FLT_INVALID_OPERATION"},
    {kExceptionFltOverflow, "EXCEPTION_FLT_OVERFLOW"},
    {kExceptionFltStackCheck, "EXCEPTION_FLT_STACK_CHECK"},
    {kExceptionFltUnderflow, "EXCEPTION_FLT_UNDERFLOW"},
    {kExceptionIntDivideByZero, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {kExceptionIntOverflow, "EXCEPTION_INT_OVERFLOW"},
    {kExceptionPrivInstruction, "EXCEPTION_PRIV_INSTRUCTION"},
    {kExceptionStackOverflow, "EXCEPTION_STACK_OVERFLOW"},
    {kExceptionCppException, "C++ exception"},
};

// The crash line is built without printf and without the heap: the process
// may have faulted inside either, and a signal handler may call neither.
class CrashLine {
 public:
  void append(std::string_view text) {
    for (char c : text) {
      if (length_ == sizeof(text_)) return;
      text_[length_++] = c;
    }
  }

  // Upper-case hex, zero-padded to exactly `digits` digits.
  void append_hex(std::uint64_t value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
      const char digit = kDigits[(value >> shift) & 0xF];
      append(std::string_view(&digit, 1));
    }
  }

  std::string_view text() const { return {text_, length_}; }

 private:
  // Long enough for the longest name with a 64-bit address (90 bytes).
  char text_[128] = {};
  std::size_t length_ = 0;
};

// The address field widens with the pointer: 8 digits on a 32-bit build,
// 16 on a 64-bit one, so no address is ever cut short.
constexpr int kAddressDigits = static_cast<int>(sizeof(std::uintptr_t) * 2);

[[noreturn]] void report_uncaught_exception() {
  crash_filter(kExceptionCppException, host::uncaught_throw_address());
}

}  // namespace

const char* exception_name(std::uint32_t code) {
  for (const NamedCode& entry : kExceptionNames) {
    if (entry.code == code) return entry.name;
  }
  return "Unknown exception";
}

void crash_filter(std::uint32_t code, std::uintptr_t address) {
  CrashLine line;
  line.append("Unhandled exception 0x");
  line.append_hex(code, 8);
  line.append(" at 0x");
  line.append_hex(address, kAddressDigits);
  line.append(" (");
  line.append(exception_name(code));
  line.append(")\n");
  blank_progress_line_for_crash();
  host::write_error_stream(line.text());
  host::exit_now(kStatusCrash);
}

void install_crash_filter() {
  host::install_fault_handlers(crash_filter);
  // An exception that nothing catches ends in the terminate handler; the
  // run-time's own would abort with a message of its own instead.
  std::set_terminate(report_uncaught_exception);
}

}  // namespace quarvel
