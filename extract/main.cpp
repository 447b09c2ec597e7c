#include "extract/extraction_driver.h"
#include "support/host/host.h"

int main(int argc, char** argv) {
  return quarvel::run_command_line(quarvel::host::file_system(), argc, argv);
}
