/*
 * Turns the argument list into a Command and answers the commands that need no archive. Parsing
 * starts from wrong_arguments and changes the kind only once the argument count fits, so an early
 * return before that means a usage error. The archive path and program name point into argv, which
 * must outlive the Command.
 */
#include "extract/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "support/messages.h"
#include "support/run_status.h"
#include "support/version.h"

namespace quarvel {
namespace {

constexpr const char* kBanner = "quarvel v" QUARVEL_VERSION " by halvorn\n\n";
constexpr const char* kUsage = "usage: %s <input.qvx>\n";

constexpr const char* kDescription =
    "\n"
    "Extracts the archive's files below the current working directory, recreating\n"
    "its directory tree. Engine images become BMP files (PNG files with --png);\n"
    "every other entry is written byte for byte. Shift-JIS names are written in\n"
    "UTF-8.\n"
    "\n"
    "  --png        write converted images as PNG files (RGBA, RGB or palette)\n"
    "               instead of BMP, named alike but for the extension\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n"
    "\n"
    "Exit status: 0 when every entry was extracted, 255 when the arguments are\n"
    "wrong, a file cannot be opened, read or written, the archive is malformed\n"
    "or entries were skipped, 254 on an internal fault. See quarvel(1).\n";

}  // namespace

// The flush comes first, as buffered text may fail only then. ferror also catches an earlier
// failed write, since answer_without_extracting ignores what fputs and printf return.
int finish_standard_output() {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return kStatusSuccess;
  report("Could not write the standard output (%s)\n", std::strerror(errno));
  return kStatusFailure;
}

Command parse_command_line(int argc, const char* const* argv) {
  Command command;
  if (argc > 0 && argv[0] != nullptr) command.program_name = argv[0];
  // --png, when it comes first, is an option however many arguments follow;
  // only the archive may follow it.
  if (argc > 1 && std::string_view(argv[1]) == "--png") {
    // The count includes the program name: "--png a.qvx" gives 3, while "--png" alone gives 2 and
    // stays a usage error.
    if (argc != 3) return command;
    command.kind = CommandKind::extract;
    command.images = ImageFileType::png;
    // Taken as it stands, so "--png --help" extracts a file named --help.
    command.archive_path = argv[2];
    return command;
  }
  if (argc != 2) return command;
  const std::string_view argument = argv[1];
  if (argument == "--help" || argument == "-h") {
    command.kind = CommandKind::help;
  } else if (argument == "--version") {
    command.kind = CommandKind::version;
  } else {
    command.kind = CommandKind::extract;
    command.archive_path = argument;
  }
  return command;
}

int answer_without_extracting(const Command& command) {
  switch (command.kind) {
    case CommandKind::help:
      std::fputs(kBanner, stdout);
      std::printf(kUsage, command.program_name);
      std::fputs(kDescription, stdout);
      return finish_standard_output();
    case CommandKind::version:
      std::fputs("quarvel " QUARVEL_VERSION "\n", stdout);
      return finish_standard_output();
    // Extract would get the usage text and a failure status here, so a caller must handle it
    // before.
    case CommandKind::extract:
    case CommandKind::wrong_arguments:
      break;
  }
  report("%s", kBanner);
  report(kUsage, command.program_name);
  return kStatusFailure;
}

}  // namespace quarvel
