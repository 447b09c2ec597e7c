// Runs a program as a user would: in a given working directory, with its
// standard error captured.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarvel::testing_support {

struct ProgramResult {
  int status = -1;     // exit status (0-255), or 128 + signal number
  std::string errors;  // everything written to standard error
  std::string output;  // everything written to standard output
  // The most memory the program held resident at any moment, for tests of
  // what an input may cost.
  std::uint64_t peak_resident_bytes = 0;
};

ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& working_directory);

// The shipped binary.
ProgramResult run_quarvel(const std::vector<std::string>& arguments,
                          const std::string& working_directory);

}  // namespace quarvel::testing_support
