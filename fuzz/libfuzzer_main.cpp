// libFuzzer's entry point for one fuzz target, chosen when the harness is
// built (QUARVEL_FUZZ_TARGET names the function).
#include <cstddef>
#include <cstdint>

#include "fuzz/targets/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quarvel::fuzzing::QUARVEL_FUZZ_TARGET(quarvel::Bytes(data, size));
  return 0;
}
