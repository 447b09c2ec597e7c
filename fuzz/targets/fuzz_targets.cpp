#include "fuzz/targets/fuzz_targets.h"

namespace quarvel::fuzzing {

std::span<const FuzzTarget> fuzz_targets() {
  static constexpr FuzzTarget kTargets[] = {
      {"extraction", fuzz_extraction},
      {"path_names", fuzz_path_names},
  };
  return kTargets;
}

}  // namespace quarvel::fuzzing
