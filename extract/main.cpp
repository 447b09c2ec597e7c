/*
 * Hands the process's arguments, wrapped as UTF-8, to the extraction driver and exits with its
 * result.
 */
#include "extract/extraction_driver.h"
#include "support/host/host.h"
#include "support/utf8_arguments.h"

int main(int argc, char** argv) {
  const quarvel::Utf8Arguments arguments(argc, argv);
  return quarvel::run_command_line(quarvel::host::file_system(), arguments.count(),
                                   arguments.values());
}
