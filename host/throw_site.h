// Where an exception that nothing caught was thrown, for the crash line. Only
// the host layer includes this; each host says which functions are the
// run-time's throw functions.
#pragma once

#include <unwind.h>

#include <cstdint>

namespace quarvel::host_detail {

// When nothing catches an exception, the run-time calls terminate from inside
// the throw without unwinding anything, so the throwing frame is still there:
// the first frame past the run-time's throw functions (a sanitizer may add
// one of its own of the same name). 0 when no throw led to the terminate (an
// exception leaving a noexcept function, an explicit call).
template <bool (*IsThrowFunction)(std::uintptr_t)>
std::uintptr_t find_throw_site() {
  struct Search {
    bool inside_throw = false;
    std::uintptr_t address = 0;
  } search;
  const auto visit = [](_Unwind_Context* context, void* state) -> _Unwind_Reason_Code {
    auto& found = *static_cast<Search*>(state);
    int before_instruction = 0;
    std::uintptr_t address = _Unwind_GetIPInfo(context, &before_instruction);
    // A return address points past its call; one byte back lies within it.
    if (before_instruction == 0 && address != 0) --address;
    const bool in_throw = IsThrowFunction(address);
    if (found.inside_throw && !in_throw) {
      found.address = address;
      return _URC_END_OF_STACK;
    }
    if (in_throw) found.inside_throw = true;
    return _URC_NO_REASON;
  };
  _Unwind_Backtrace(visit, &search);
  return search.address;
}

}  // namespace quarvel::host_detail
