// How a pack run ends when it cannot go on: the status of a stop that was
// reported where it happened, or one memory line for the new archive's plan.
#pragma once

#include <new>
#include <string>

#include "base/run_status.h"
#include "names/native_path.h"
#include "report/host_errors.h"

namespace quarvel {

// Runs `pack` (returning the run's status) and turns a stop or a shortage
// it ends with into the status, with the memory line for `output`.
template <typename Pack>
int pack_outcome(const std::string& output, Pack&& pack) {
  try {
    return pack();
  } catch (const RunStopped& stopped) {
    return stopped.status;
  } catch (const std::bad_alloc&) {
    // Beyond the entries and pictures, which say what they could not hold.
    report_out_of_memory(host_path_from_user(output), "the new archive's plan");
    return kStatusFailure;
  }
}

}  // namespace quarvel
