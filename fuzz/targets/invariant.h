// What a fuzz target does when an input breaks one of its invariants: it
// throws, so that libFuzzer stops on it (an uncaught exception aborts) and
// the regression test names the input that broke it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quarvel::fuzzing {

struct InvariantBroken : std::logic_error {
  using std::logic_error::logic_error;
};

// The text is made into a string only when the invariant is broken: checks
// run in loops over pixels and path bytes.
inline void require(bool holds, std::string_view what) {
  if (!holds) throw InvariantBroken(std::string(what));
}

}  // namespace quarvel::fuzzing
