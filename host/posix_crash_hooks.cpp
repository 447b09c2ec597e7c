// POSIX side of the crash reporter: fault signals and the stack their handler
// runs on, the site of a throw that nothing caught, and the two calls the
// handler makes on its way out, both safe inside a signal handler.
#include <dlfcn.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <cerrno>
#include <cstring>

#include "base/exception_codes.h"
#include "host/host.h"
#include "host/throw_site.h"

namespace quarvel {
namespace {

host::FaultHandler fault_handler = nullptr;

// Signals that mean the program itself went wrong. Requests from outside to
// stop (SIGINT, SIGTERM, SIGHUP) and a closed pipe keep their usual effect:
// they are not crashes.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT, SIGSYS};

// After a stack overflow the thread's own stack has no room for a handler. A
// fixed size rather than SIGSTKSZ, which newer C libraries no longer make a
// constant; generous, since sanitizer builds use far bigger frames.
alignas(16) unsigned char alternate_stack[64 * 1024];

struct Interrupted {
  std::uintptr_t pc = 0;  // the instruction the signal interrupted
  std::uintptr_t sp = 0;  // the stack pointer at that moment
  bool known = false;
};

Interrupted interrupted_at(const void* context) {
  const auto* state = static_cast<const ucontext_t*>(context);
#if defined(__linux__) && defined(__x86_64__)
  return {static_cast<std::uintptr_t>(state->uc_mcontext.gregs[REG_RIP]),
          static_cast<std::uintptr_t>(state->uc_mcontext.gregs[REG_RSP]), true};
#elif defined(__linux__) && defined(__i386__)
  return {static_cast<std::uintptr_t>(state->uc_mcontext.gregs[REG_EIP]),
          static_cast<std::uintptr_t>(state->uc_mcontext.gregs[REG_ESP]), true};
#elif defined(__linux__) && defined(__aarch64__)
  return {static_cast<std::uintptr_t>(state->uc_mcontext.pc),
          static_cast<std::uintptr_t>(state->uc_mcontext.sp), true};
#else
  static_cast<void>(state);
  return {};
#endif
}

// A signal that kill() or raise() sent carries no fault address: its si_addr
// overlaps the sender's process and user ids.
bool sent_by_a_process(const siginfo_t& info) {
#if defined(__linux__)
  return info.si_code <= 0;  // SI_USER, SI_QUEUE, SI_TKILL and their kin
#else
  return info.si_code == SI_USER || info.si_code == SI_QUEUE;
#endif
}

// The live stack above the stack pointer is always mapped, so a fault close to
// the pointer means the stack ran out: a call or push just below it, a frame
// laid out below it in one go (up to the window below), or the frame being
// filled above it after the pointer moved past the stack's end.
constexpr std::uintptr_t kOverflowWindowBelow = 64 * 1024;
constexpr std::uintptr_t kOverflowWindowAbove = 1024 * 1024;

bool is_stack_overflow(const siginfo_t& info, const Interrupted& at) {
  if (!at.known || sent_by_a_process(info)) return false;
  const auto fault = reinterpret_cast<std::uintptr_t>(info.si_addr);
  if (fault < at.sp) return at.sp - fault <= kOverflowWindowBelow;
  return fault - at.sp < kOverflowWindowAbove;
}

std::uint32_t segmentation_fault_code(const siginfo_t& info, const Interrupted& at) {
  return is_stack_overflow(info, at) ? kExceptionStackOverflow : kExceptionAccessViolation;
}

// A bus error is either a misaligned access or an address that is mapped but
// whose page cannot be brought in: a mapped file cut short, a failing device,
// a memory fault. The latter is what an in-page error names.
std::uint32_t bus_error_code(const siginfo_t& info) {
  return info.si_code == BUS_ADRALN ? kExceptionDatatypeMisalignment : kExceptionInPageError;
}

std::uint32_t illegal_instruction_code(const siginfo_t& info) {
  switch (info.si_code) {
    case ILL_PRVOPC:
    case ILL_PRVREG:
      return kExceptionPrivInstruction;
    default:
      return kExceptionIllegalInstruction;
  }
}

std::uint32_t arithmetic_fault_code(const siginfo_t& info) {
  switch (info.si_code) {
    case FPE_INTDIV:
      return kExceptionIntDivideByZero;
    case FPE_INTOVF:
      return kExceptionIntOverflow;
    case FPE_FLTDIV:
      return kExceptionFltDivideByZero;
    case FPE_FLTOVF:
      return kExceptionFltOverflow;
    case FPE_FLTUND:
      return kExceptionFltUnderflow;
    case FPE_FLTRES:
      return kExceptionFltInexactResult;
    case FPE_FLTINV:
      return kExceptionFltInvalidOperation;
    case FPE_FLTSUB:
      return kExceptionArrayBoundsExceeded;
    default:
      // No detail, as when the signal was sent: floating-point traps are off
      // unless a program turns them on, so the arithmetic fault that does
      // trap is the integer division.
      return kExceptionIntDivideByZero;
  }
}

std::uint32_t trap_code(const siginfo_t& info) {
  switch (info.si_code) {
#if defined(TRAP_TRACE)
    case TRAP_TRACE:
#endif
#if defined(TRAP_BRANCH)
    case TRAP_BRANCH:
#endif
#if defined(TRAP_HWBKPT)
    // Hardware breakpoints and watchpoints come through the same debug trap
    // as stepping, and Windows reports them as a single step too.
    case TRAP_HWBKPT:
#endif
      return kExceptionSingleStep;
    default:
      return kExceptionBreakpoint;
  }
}

// Signals with no row of their own (an abort, a refused system call) are
// reported with the signal number as the code. No exception code is that
// small, so the number cannot be mistaken for one and still says what arrived.
std::uint32_t fault_code(int signal_number, const siginfo_t& info, const Interrupted& at) {
  switch (signal_number) {
    case SIGSEGV:
      return segmentation_fault_code(info, at);
    case SIGBUS:
      return bus_error_code(info);
    case SIGILL:
      return illegal_instruction_code(info);
    case SIGFPE:
      return arithmetic_fault_code(info);
    case SIGTRAP:
      return trap_code(info);
    default:
      return static_cast<std::uint32_t>(signal_number);
  }
}

std::uintptr_t fault_address(int signal_number, const siginfo_t& info, const Interrupted& at) {
  if (at.known) return at.pc;
  // Without the interrupted context, only these two say where the faulting
  // instruction is; for the others si_addr is the data address, or nothing.
  const bool names_instruction = signal_number == SIGILL || signal_number == SIGFPE;
  if (names_instruction && !sent_by_a_process(info)) {
    return reinterpret_cast<std::uintptr_t>(info.si_addr);
  }
  return 0;
}

void on_fault_signal(int signal_number, siginfo_t* info, void* context) {
  const Interrupted at = interrupted_at(context);
  fault_handler(fault_code(signal_number, *info, at), fault_address(signal_number, *info, at));
}

bool is_throw_function(std::uintptr_t address) {
  Dl_info symbol{};
  if (dladdr(reinterpret_cast<void*>(address), &symbol) == 0 || symbol.dli_sname == nullptr) {
    return false;
  }
  return std::strcmp(symbol.dli_sname, "__cxa_throw") == 0 ||
         std::strcmp(symbol.dli_sname, "__cxa_rethrow") == 0;
}

}  // namespace

namespace host {

void install_fault_handlers(FaultHandler on_fault) {
  fault_handler = on_fault;

  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof(alternate_stack);
  // Without it every fault but a stack overflow is still reported.
  sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_sigaction = on_fault_signal;
  // Another signal cannot cut into the report, and a fault inside the handler
  // itself ends the process the ordinary way instead of looping.
  sigfillset(&action.sa_mask);
  // SA_RESETHAND has the sign bit set.
  action.sa_flags = static_cast<int>(SA_SIGINFO | SA_ONSTACK | SA_RESETHAND);
  for (int signal_number : kFaultSignals) sigaction(signal_number, &action, nullptr);
}

std::uintptr_t uncaught_throw_address() {
  // A terminate that no throw led to (an exception leaving a noexcept
  // function, an explicit call) finds no throw frame and reports 0.
  return host_detail::find_throw_site<is_throw_function>();
}

void write_error_stream(std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    // Nowhere left to say it; the process ends all the same.
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

void exit_now(int status) {
  ::_exit(status);
}

}  // namespace host
}  // namespace quarvel
