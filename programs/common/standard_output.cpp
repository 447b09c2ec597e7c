/*
 * Ends a program's output: a listing's flush is attempted even after a failed run, whose own
 * status then wins.
 */
#include "programs/common/standard_output.h"

#include "base/run_status.h"
#include "report/messages.h"

namespace quarvel {

int finish_standard_output() {
  return finish_output_lines();
}

int status_after_listing(int status, bool listed) {
  if (!listed) return status;
  const int taken = finish_standard_output();
  return status != kStatusSuccess ? status : taken;
}

}  // namespace quarvel
