// Start-up work of the shipped programs only.
#include "host/host.h"
#include "report/crash_reporter.h"
#include "report/interruption.h"

namespace quarvel {
namespace {

struct CrashFilterInstaller {
  CrashFilterInstaller() { install_crash_filter(); }
};

// In place before main. No order among static objects is needed: the filter
// uses none, and the programs' other start-up work (image formats filing
// themselves with their registries) does not rely on it.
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
