// Runs a program as a user would: in a given working directory, with its
// standard error captured.
#pragma once

#include <string>
#include <vector>

namespace quarvel::testing_support {

struct ProgramResult {
  int status = -1;             // exit status (0-255), or 128 + signal number
  std::string errors;          // everything written to standard error
  std::string output;          // everything written to standard output
  long peak_resident_kib = 0;  // the child's peak resident memory (of the last program it ran)
};

ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& working_directory);

// The shipped binary, and its companions.
ProgramResult run_quarvel(const std::vector<std::string>& arguments,
                          const std::string& working_directory);
ProgramResult run_quarvel_pack(const std::vector<std::string>& arguments,
                               const std::string& working_directory);
ProgramResult run_quarvel_list(const std::vector<std::string>& arguments,
                               const std::string& working_directory);

}  // namespace quarvel::testing_support
