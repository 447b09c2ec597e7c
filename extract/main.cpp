#include <string>
#include <vector>

#include "extract/extraction_driver.h"
#include "support/host/host.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = quarvel::host::command_line_arguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  return quarvel::run_command_line(quarvel::host::file_system(), static_cast<int>(pointers.size()),
                                   pointers.data());
}
