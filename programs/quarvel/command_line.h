// What the program's arguments ask for:
//
//   quarvel [-v] [-C DIR] [--png] [--] ARCHIVE [PATTERN...]
//
// The grammar is the companions' too (programs/common/program_command_line.h).
// A command line of one argument is an archive to extract as it always was,
// except the two words a person types to learn about the program, --help
// (or -h) and --version, which count only as the whole command line:
// "./--help" still names a file, and so does "-v" where there is one.
#pragma once

#include <string>
#include <string_view>

#include "extract/extraction_driver.h"

namespace quarvel {

enum class CommandKind { extract, help, version, no_arguments, usage_error };

struct Command {
  CommandKind kind = CommandKind::no_arguments;
  std::string archive_path;              // for extract
  ExtractionChoices choices;             // for extract
  std::string error;                     // for usage_error: what is wrong
  const char* program_name = "quarvel";  // as invoked, for the usage line
};

Command parse_command_line(int argc, const char* const* argv);

// Answers every command but extract: the help text or the version on
// standard output with status 0; the banner and the usage line, or what is
// wrong and the usage line, on standard error with status -1.
int answer_without_extracting(const Command& command);

// The program: answers the command line, or extracts as it asks, with the
// threads QUARVEL_THREADS or the machine's cores allow.
int run_command_line(FileSystem& files, int argc, const char* const* argv);

}  // namespace quarvel
