/*
 * Hands the process's arguments to the command line and returns its status.
 */
#include "host/host.h"
#include "host/utf8_arguments.h"
#include "programs/quarvel/command_line.h"

int main(int argc, char** argv) {
  // Must outlive the run, because the parsed command keeps views into these strings.
  const quarvel::Utf8Arguments arguments(argc, argv);
  return quarvel::run_command_line(quarvel::host::file_system(), arguments.count(),
                                   arguments.values());
}
