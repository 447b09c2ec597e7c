/*
 * Keeps building the line apart from stopping the run, so callers can gather several refusals
 * before anything ends.
 */
#include "pack/refusal.h"

#include "base/run_status.h"
#include "report/messages.h"

namespace quarvel {

std::string refusal(const std::string& shown, const std::string& why) {
  return shown + ": " + why + ", refused\n";
}

void refuse(const std::string& shown, const std::string& why) {
  report("%s", refusal(shown, why).c_str());
  stop_run(kStatusFailure);
}

}  // namespace quarvel
