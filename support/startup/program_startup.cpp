// Start-up work of the shipped programs only.
#include "support/crash_reporter.h"

namespace quarvel {
namespace {

struct CrashFilterInstaller {
  CrashFilterInstaller() { install_crash_filter(); }
};

// The crash filter goes in before any other static object of the program, so a
// fault in the image format registrations that follow is reported as well.
// Those run at the default priority; 101 is the earliest one not reserved for
// the run-time itself, whose own initialisation (the standard streams among
// it) thus still comes first.
#if defined(__GNUC__)
__attribute__((init_priority(101)))
#endif
CrashFilterInstaller crash_filter_installer;

}  // namespace
}  // namespace quarvel
