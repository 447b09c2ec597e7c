#include "programs/quarvel/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/run_status.h"
#include "host/host.h"
#include "names/native_path.h"
#include "programs/common/host_words.h"
#include "programs/common/standard_output.h"
#include "programs/version.h"
#include "report/messages.h"
#include "report/progress_meter.h"

namespace quarvel {
namespace {

constexpr const char* kBanner = "quarvel v" QUARVEL_VERSION " by halvorn\n\n";
constexpr const char* kUsage = "usage: %s [-v] [-C <dir>] [--png] <input.qvx> [<pattern>...]\n";

std::string formatted_usage(const char* program) {
  const int length = std::snprintf(nullptr, 0, kUsage, program);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  std::snprintf(text.data(), text.size() + 1, kUsage, program);
  return text;
}

// The description below the usage line, in the host's words.
std::string description() {
  const HostWords words = host_words();
  return std::string(
             "\n"
             "Extracts the archive's files below the current working directory, recreating\n"
             "its directory tree. Engine images become BMP files (PNG files with --png);\n"
             "every other entry is written byte for byte. Shift-JIS names are written in\n") +
         words.names_written +
         ".\n"
         "\n"
         "With patterns, only the files whose paths (as quarvel-list prints them)\n"
         "match one are extracted: * and ? within a name, [...] one of a set, ** across\n"
         "directories; a pattern that names a directory takes what it holds. A pattern\n"
         "that matches nothing is named after the run, which then fails.\n"
         "\n"
         "  -C, --directory=<dir>  extract below <dir> (made when missing)\n"
         "  -v, --verbose          name each file written, on standard output\n"
         "  --png                  write converted images as PNG files (RGBA, RGB or\n"
         "                         palette) instead of BMP, named alike but for the\n"
         "                         extension\n"
         "  --                     ends the options (an archive named -v)\n"
         "  -h, --help             show this text\n"
         "  --version              show the version\n"
         "\n"
         "Exit status: 0 when every entry was extracted, " +
         words.failure_status +
         " when the arguments are\n"
         "wrong, a file cannot be opened, read or written, the archive is malformed\n"
         "or entries were skipped, " +
         words.fault_status + " on an internal fault. See " + words.guide_of("quarvel") + ".\n";
}

}  // namespace

namespace {

constexpr std::string_view kDirectoryEquals = "--directory=";

bool names_existing_file(std::string_view argument) {
  return host::file_kind(host_path_from_user(argument)) != host::FileKind::missing;
}

}  // namespace

Command parse_command_line(int argc, const char* const* argv) {
  Command command;
  if (argc > 0 && argv[0] != nullptr) command.program_name = argv[0];
  if (argc < 2) return command;
  if (argc == 2) {
    // The one-argument program: an archive, whatever it is called, unless it
    // asks about the program or is an option that names no file.
    const std::string_view argument = argv[1];
    if (argument == "--help" || argument == "-h") {
      command.kind = CommandKind::help;
      return command;
    }
    if (argument == "--version") {
      command.kind = CommandKind::version;
      return command;
    }
    if (!argument.starts_with("-") || argument == "-" || names_existing_file(argument)) {
      command.kind = CommandKind::extract;
      command.archive_path = argument;
      return command;
    }
  }

  std::vector<std::string_view> operands;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (options_ended || !argument.starts_with("-") || argument == "-") {
      operands.push_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help" || argument == "-h" || argument == "--version") {
      return command;  // only as the whole command line
    } else if (argument == "-v" || argument == "--verbose") {
      command.choices.verbose = true;
    } else if (argument == "--png") {
      command.choices.images = ImageFileType::png;
    } else if (argument == "-C" || argument == "--directory") {
      if (i + 1 >= argc || command.choices.directory) return command;
      command.choices.directory = std::string(argv[++i]);
    } else if (argument.starts_with(kDirectoryEquals) || argument.starts_with("-C")) {
      // --directory=DIR, or -CDIR as tar takes it.
      if (command.choices.directory) return command;
      const std::size_t value =
          argument.starts_with(kDirectoryEquals) ? kDirectoryEquals.size() : 2;
      command.choices.directory = std::string(argument.substr(value));
    } else if (names_existing_file(argument)) {
      operands.push_back(argument);
    } else {
      command.kind = CommandKind::unknown_option;
      command.unknown_option = std::string(argument);
      return command;
    }
  }
  if (operands.empty()) return command;
  command.kind = CommandKind::extract;
  command.archive_path = operands.front();
  command.choices.patterns.assign(operands.begin() + 1, operands.end());
  return command;
}

int answer_without_extracting(const Command& command) {
  switch (command.kind) {
    case CommandKind::help:
      host::write_output_stream(kBanner + formatted_usage(command.program_name) + description());
      return finish_standard_output();
    case CommandKind::version:
      host::write_output_stream("quarvel " QUARVEL_VERSION "\n");
      return finish_standard_output();
    case CommandKind::unknown_option:
      report("%s: unknown option\n", command.unknown_option.c_str());
      report(kUsage, command.program_name);
      return kStatusFailure;
    case CommandKind::extract:
    case CommandKind::wrong_arguments:
      break;
  }
  report("%s", kBanner);
  report(kUsage, command.program_name);
  return kStatusFailure;
}

int run_command_line(FileSystem& files, int argc, const char* const* argv) {
  const Command command = parse_command_line(argc, argv);
  if (command.kind != CommandKind::extract) return answer_without_extracting(command);
  const std::unique_ptr<ProgressMeter> progress = progress_meter_for_error_stream();
  const int status = run_extraction(
      files, command.archive_path, progress.get(),
      extraction_threads(std::getenv("QUARVEL_THREADS"), host::available_cores()), command.choices);
  // With -v the list went to standard output, which must have taken it.
  if (!command.choices.verbose) return status;
  const int listed = finish_standard_output();
  return status != kStatusSuccess ? status : listed;
}

}  // namespace quarvel
