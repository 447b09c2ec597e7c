/*
 * Words failures of files and of memory in one form each, and ends the run where the caller asks
 * for that. Both file functions meet in report_and_stop, which reports before it stops; they
 * differ in where the reason comes from.
 */
#include "report/host_errors.h"

#include "base/run_status.h"
#include "host/host.h"
#include "report/messages.h"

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
  // Reached only by a value outside the enumerators, so the message still has a verb.
  return "use";
}

[[noreturn]] void report_and_stop(FileAction action, const std::string& path, std::string_view why,
                                  int error) {
  // A string_view need not end in a null character, which %s requires, so the text is copied
  // first.
  const std::string reason(why);
  report("Could not %s %s (%s)\n", verb_of(action), path.c_str(), reason.c_str());
  stop_run(kStatusFailure, error);
}

}  // namespace

void stop_on_host_error(FileAction action, const std::string& path, int error) {
  report_and_stop(action, path, host::error_text(error), error);
}

void stop_on_file_failure(FileAction action, const std::string& path, std::string_view why) {
  // Passes 0 as the error, since the reason is the program's own and no host code belongs to it.
  report_and_stop(action, path, why, 0);
}

void report_out_of_memory(const std::string& subject, std::string_view what) {
  const std::string held(what);
  report("%s: not enough memory to hold %s\n", subject.c_str(), held.c_str());
}

// For callers that cannot go on; report_out_of_memory alone returns and leaves the ending to its
// caller.
void stop_out_of_memory(const std::string& subject, std::string_view what) {
  report_out_of_memory(subject, what);
  stop_run(kStatusFailure);
}

}  // namespace quarvel
