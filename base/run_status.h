// How a run ends. A failure that makes going on pointless prints its one line
// and stops the run with `stop_run`; the program's entry point turns that into
// the process status, so tests and fuzzers can run whole extractions in-process.
#pragma once

namespace quarvel {

// Process statuses: -1 and -2 are 255 and 254 on POSIX hosts.
inline constexpr int kStatusSuccess = 0;
inline constexpr int kStatusFailure = -1;
inline constexpr int kStatusCrash = -2;

struct RunStopped {
  int status;
  // The host's error number when a file call failed (0 otherwise): the
  // extraction pipeline does an entry again when it only ran short of
  // something other entries held.
  int error = 0;
};

[[noreturn]] inline void stop_run(int status = kStatusFailure, int error = 0) {
  throw RunStopped{status, error};
}

}  // namespace quarvel
