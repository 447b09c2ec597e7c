#include "tests/support_lib/allocation_tally.h"

#include <cstdlib>

#include "tests/support_lib/sanitizer_build.h"

#if defined(QUARVEL_ADDRESS_SANITIZER) || defined(QUARVEL_THREAD_SANITIZER)
#include <sanitizer/allocator_interface.h>
#endif

namespace quarvel::testing_support {
namespace {

// Trivial, so that reading it from inside malloc needs no allocation.
thread_local AllocationTally* active_tally = nullptr;

[[maybe_unused]] void note_request(std::size_t size) {
  if (active_tally != nullptr) active_tally->record(size);
}

}  // namespace

AllocationTally::AllocationTally() : outer_(active_tally) {
  active_tally = this;
}

AllocationTally::~AllocationTally() {
  active_tally = outer_;
}

void AllocationTally::record(std::size_t size) {
  bytes_ += size;
  if (size > largest_) largest_ = size;
}

}  // namespace quarvel::testing_support

// Every heap request of the test binary passes here: operator new, the C
// allocation calls and the program's own calloc alike.
#if defined(QUARVEL_ADDRESS_SANITIZER) || defined(QUARVEL_THREAD_SANITIZER)
// The sanitizer's allocator (which takes the place of malloc) calls this
// after every allocation it makes.
extern "C" void __sanitizer_malloc_hook(const volatile void*, std::size_t size) {
  quarvel::testing_support::note_request(size);
}
#elif defined(_WIN32)
// The run-time's allocator lives in its DLL, out of reach of a definition
// here: no tally (AllocationTally::available says so).
#else
// The C library's allocator under its own names; these definitions take the
// place of its malloc, calloc and realloc for the whole binary.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);

void* malloc(std::size_t size) noexcept {
  quarvel::testing_support::note_request(size);
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) bytes = static_cast<std::size_t>(-1);
  quarvel::testing_support::note_request(bytes);
  return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) noexcept {
  quarvel::testing_support::note_request(size);
  return __libc_realloc(block, size);
}
}
#endif
