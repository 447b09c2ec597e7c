// What a fuzz target does when an input breaks one of its invariants: it
// throws, so that libFuzzer stops on it (an uncaught exception aborts) and
// the regression test names the input that broke it.
#pragma once

#include <stdexcept>
#include <string>

namespace quarvel::fuzzing {

struct InvariantBroken : std::logic_error {
  using std::logic_error::logic_error;
};

inline void require(bool holds, const std::string& what) {
  if (!holds) throw InvariantBroken(what);
}

}  // namespace quarvel::fuzzing
