/*
 * Words a failed file operation and stops the run with the failure status. A host error number is
 * first turned into text, then takes the same path as a reason given in words.
 */
#include "support/host_errors.h"

#include "support/host/host.h"
#include "support/messages.h"
#include "support/run_status.h"

namespace quarvel {
namespace {

const char* verb_of(FileAction action) {
  switch (action) {
    case FileAction::open:
      return "open";
    case FileAction::read:
      return "read";
    case FileAction::write:
      return "write";
    case FileAction::create_directory:
      return "create directory";
  }
  return "use";
}

}  // namespace

void stop_on_host_error(FileAction action, const std::string& path, int error) {
  stop_on_file_failure(action, path, host::error_text(error));
}

void stop_on_file_failure(FileAction action, const std::string& path, std::string_view why) {
  // A string_view need not end in a zero byte, which %s relies on, hence the copy.
  const std::string reason(why);
  report("Could not %s %s (%s)\n", verb_of(action), path.c_str(), reason.c_str());
  stop_run(kStatusFailure);
}

}  // namespace quarvel
