// A program that starts as the shipped programs do, crash reporter and all,
// and then goes wrong in the way its one argument names, so that tests can
// watch real crashes end. Before it goes wrong it prints the address of the
// function that will, on standard output: the crash line must point into it.
// Its exit handler and static destructor announce themselves on standard
// error, where a crash must leave nothing but its one line.
#if defined(_WIN32)
#include <fcntl.h>
#include <float.h>
#include <io.h>
#else
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cfenv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "tests/support_lib/sanitizer_build.h"

#if defined(QUARVEL_ADDRESS_SANITIZER)
// The sanitizer's own fault handlers would report these faults first.
extern "C" const char* __asan_default_options() {
  return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:"
         "detect_stack_use_after_return=0";
}
#endif

namespace {

constexpr int kUnsupported = 77;

volatile int int_sink = 0;
volatile double double_sink = 0;

struct DestructorMarker {
  ~DestructorMarker() { std::fputs("static destructor ran\n", stderr); }
};
DestructorMarker destructor_marker;

void exit_marker() {
  std::fputs("exit handler ran\n", stderr);
}

[[gnu::noinline]] void null_write() {
  // Volatile all the way, so the compiler can neither see the null and put a
  // trap instruction of its own in place of the store, nor drop the store.
  volatile int* volatile target = nullptr;
  *target = 1;
}

[[gnu::noinline]] void stack_overflow() {
#if defined(QUARVEL_THREAD_SANITIZER)
  // The sanitizer takes the overflow's signal for itself.
  std::puts("a stack overflow is not reported under ThreadSanitizer");
  std::exit(kUnsupported);
#endif
  volatile char frame[256];
  frame[0] = 1;
  if (frame[0] == 0) return;  // never; keeps the recursion from looking endless
  stack_overflow();
  // Using the frame after the call keeps the call from becoming a jump.
  int_sink = frame[0];
}

[[gnu::noinline]] void integer_divide_by_zero() {
  volatile int dividend = 1;
  volatile int divisor = 0;
  int_sink = dividend / divisor;
}

[[gnu::noinline]] void float_divide_by_zero() {
#if defined(__GLIBC__) || defined(_WIN32)
#if defined(_WIN32)
  _controlfp(_MCW_EM & ~static_cast<unsigned>(_EM_ZERODIVIDE), _MCW_EM);
#else
  feenableexcept(FE_DIVBYZERO);
#endif
  volatile double dividend = 1;
  volatile double divisor = 0;
  double_sink = dividend / divisor;
#else
  std::puts("floating-point traps cannot be turned on here");
  std::exit(kUnsupported);
#endif
}

#if defined(_WIN32)
// A page whose contents cannot be brought in (an in-page error) needs a
// failing device or network share, and no process can send another a fault.
[[noreturn]] void unsupported_here() {
  std::puts("this fault cannot be brought about on Windows");
  std::exit(kUnsupported);
}

[[gnu::noinline]] void bus_error() {
  unsupported_here();
}
#else
[[gnu::noinline]] void bus_error() {
  // A page mapped from an empty file has nothing behind it.
  std::FILE* empty = std::tmpfile();
  if (empty == nullptr) std::exit(kUnsupported);
  const auto page_size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* page = mmap(nullptr, page_size, PROT_READ, MAP_SHARED, fileno(empty), 0);
  if (page == MAP_FAILED) std::exit(kUnsupported);
  int_sink = *static_cast<volatile char*>(page);
}
#endif

[[gnu::noinline]] void illegal_instruction() {
  __builtin_trap();
}

[[gnu::noinline]] void breakpoint() {
#if defined(__x86_64__) || defined(__i386__)
  __asm__ volatile("int3");
#else
  raise(SIGTRAP);
#endif
}

[[gnu::noinline]] void throw_runtime_error() {
  throw std::runtime_error("nobody catches this");
}

[[gnu::noinline]] void throw_bad_alloc() {
  throw std::bad_alloc();
}

[[gnu::noinline]] void rethrow() {
  try {
    throw std::runtime_error("caught and thrown on");
  } catch (...) {
    throw;
  }
}

#if defined(_WIN32)
// A thread's stack has a fixed size on Windows.
void limit_stack_growth() {}

[[gnu::noinline]] void sent_segmentation_fault() {
  unsupported_here();
}
[[gnu::noinline]] void sent_arithmetic_fault() {
  unsupported_here();
}
#else
// Under an unlimited stack the overflow would first eat the machine's memory.
void limit_stack_growth() {
  constexpr rlim_t kStackLimit = 8 * 1024 * 1024;
  rlimit stack{};
  if (getrlimit(RLIMIT_STACK, &stack) != 0 || stack.rlim_cur <= kStackLimit) return;
  stack.rlim_cur = kStackLimit;
  setrlimit(RLIMIT_STACK, &stack);
}

// A signal another process sends, as a user's kill does. ThreadSanitizer
// cannot take one that way: the forked sender and the signal arriving while
// its own fork handling holds its locks fail a check or hang it about once
// in a hundred runs. It handles a signal a process sends itself at once, which
// arrives just as a sent one does (not raised by the processor).
[[noreturn]] void have_sent(int signal_number) {
  const pid_t self = getpid();
  if (quarvel::testing_support::kThreadSanitizerBuild) {
    kill(self, signal_number);
  } else if (fork() == 0) {
    kill(self, signal_number);
    _exit(0);
  }
  for (;;) pause();
}

[[gnu::noinline]] void sent_segmentation_fault() {
  have_sent(SIGSEGV);
}
[[gnu::noinline]] void sent_arithmetic_fault() {
  have_sent(SIGFPE);
}
#endif

[[gnu::noinline]] void call_abort() {
  std::abort();
}

[[gnu::noinline]] void normal_exit() {}

struct Trigger {
  const char* name;
  void (*go_wrong)();
};

constexpr Trigger kTriggers[] = {
    {"null-write", null_write},
    {"stack-overflow", stack_overflow},
    {"integer-divide-by-zero", integer_divide_by_zero},
    {"float-divide-by-zero", float_divide_by_zero},
    {"bus-error", bus_error},
    {"illegal-instruction", illegal_instruction},
    {"breakpoint", breakpoint},
    {"throw-runtime-error", throw_runtime_error},
    {"throw-bad-alloc", throw_bad_alloc},
    {"rethrow", rethrow},
    {"sent-segmentation-fault", sent_segmentation_fault},
    {"sent-arithmetic-fault", sent_arithmetic_fault},
    {"abort", call_abort},
    {"exit", normal_exit},
};

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  // The markers' line ends as the crash line has them, untranslated.
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  std::atexit(exit_marker);
  limit_stack_growth();
  if (argc != 2) return 2;
  for (const Trigger& trigger : kTriggers) {
    if (std::strcmp(argv[1], trigger.name) != 0) continue;
    std::printf("%" PRIxPTR "\n", reinterpret_cast<std::uintptr_t>(trigger.go_wrong));
    std::fflush(stdout);
    trigger.go_wrong();
    return 0;
  }
  return 2;
}
