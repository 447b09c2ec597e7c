// What the program's arguments ask for. One argument is an archive to
// extract, except the two a person types to learn about the program: --help
// (or -h) and --version, each only as the whole command line, so "./--help"
// still names a file. --png before the archive asks for PNG images.
#pragma once

#include <string_view>

#include "image/image_file_type.h"

namespace quarvel {

enum class CommandKind { extract, help, version, wrong_arguments };

struct Command {
  CommandKind kind = CommandKind::wrong_arguments;
  std::string_view archive_path;              // for extract
  ImageFileType images = ImageFileType::bmp;  // for extract: --png
  const char* program_name = "quarvel";       // as invoked, for the usage line
};

Command parse_command_line(int argc, const char* const* argv);

// Answers every command but extract: the help text or the version on
// standard output with status 0, or the banner and usage line on standard
// error with status -1.
int answer_without_extracting(const Command& command);

// Flushes standard output, where the programs print help, versions and
// listings: 0, or -1 after a line saying why it could not be written (a full
// disk or a closed pipe must not pass for success).
int finish_standard_output();

}  // namespace quarvel
