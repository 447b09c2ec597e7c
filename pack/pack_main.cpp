/*
 * Passes the host file system and the arguments on, returning the resulting status.
 */
#include "pack/pack_command_line.h"
#include "support/host/host.h"

int main(int argc, char** argv) {
  return quarvel::run_pack_command_line(quarvel::host::file_system(), argc, argv);
}
