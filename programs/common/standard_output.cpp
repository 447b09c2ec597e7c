/*
 * Checks the stream's error flag besides the flush, because a write that failed earlier may leave
 * the flush nothing to report.
 */
#include "programs/common/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/run_status.h"
#include "report/messages.h"

namespace quarvel {

int finish_standard_output() {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return kStatusSuccess;
  report("Could not write the standard output (%s)\n", std::strerror(errno));
  return kStatusFailure;
}

}  // namespace quarvel
