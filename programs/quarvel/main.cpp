/*
 * Hands the program's arguments to one of two runners, chosen by how the console started; the
 * runner's result becomes the exit status.
 */
#include "host/host.h"
#include "host/utf8_arguments.h"
#include "programs/quarvel/command_line.h"
#include "programs/quarvel/dropped_archives.h"

// `arguments` must outlive both calls below, which are given its values.
int main(int argc, char** argv) {
  const quarvel::Utf8Arguments arguments(argc, argv);
  if (quarvel::started_by_explorer(quarvel::host::console_start())) {
    return quarvel::run_dropped_archives(quarvel::host::file_system(), arguments.count(),
                                         arguments.values());
  }
  return quarvel::run_command_line(quarvel::host::file_system(), arguments.count(),
                                   arguments.values());
}
