// Start-up work of the shipped programs only.
#include "host/host.h"
#include "report/crash_reporter.h"
#include "report/interruption.h"

namespace quarvel {
namespace {

struct CrashFilterInstaller {
  CrashFilterInstaller() { install_crash_filter(); }
};

// The crash filter goes in before any other static object of the program, so a
// fault in the image format registrations that follow, which run at the
// default priority, is reported as well. 101 is the earliest priority a
// program may use; the run-time's own initialisation, the standard library's
// static objects among it, still comes before.
#if defined(__GNUC__)
__attribute__((init_priority(101)))
#endif
CrashFilterInstaller crash_filter_installer;

// A write past `ulimit -f` fails with its message instead of ending the
// program without one, and an interrupted run removes what it was writing.
struct StopHandlersInstaller {
  StopHandlersInstaller() {
    host::ignore_file_size_signal();
    remove_outputs_on_interruption();
  }
};
StopHandlersInstaller stop_handlers_installer;

}  // namespace
}  // namespace quarvel
