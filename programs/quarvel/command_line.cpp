/*
 * Decides what quarvel's arguments ask for and carries it out. parse_command_line only builds a
 * Command and prints nothing; its kind then sends run_command_line either to
 * answer_without_extracting or to run_extraction. A command line of one argument is read by looser
 * rules than a longer one, so that an archive with an odd name can still be opened. The thread
 * setting and the progress meter are looked at only when there is something to extract.
 */
#include "programs/quarvel/command_line.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/run_status.h"
#include "host/host.h"
#include "names/native_path.h"
#include "programs/common/program_command_line.h"
#include "programs/common/standard_output.h"
#include "programs/version.h"
#include "report/messages.h"
#include "report/progress_meter.h"

namespace quarvel {
namespace {

// The blank line at its end separates the banner from the usage text, which is appended directly
// to it.
constexpr const char* kBanner = "quarvel v" QUARVEL_VERSION " by halvorn\n\n";

constexpr std::array<const char*, 1> kUsageForms = {
    "[-v] [-C DIR] [--png] [--] ARCHIVE [PATTERN...]"};

// Filled by position in the order of ProgramHelp's fields. The options text repeats what kOptions
// declares, so a changed option has to be changed in both, and in the usage form too.
constexpr ProgramHelp kHelp = {
    kUsageForms,
    // The description.
    "Extracts the archive's files below the current working directory, recreating\n"
    "its directory tree. Engine images become BMP files (PNG files with --png);\n"
    "every other entry is written byte for byte. Shift-JIS names are written in\n"
    "{names}. With patterns, only the files whose paths (as quarvel-list prints\n"
    "them) match one are extracted: * and ? within a name, [...] one of a set, **\n"
    "across directories; a pattern that names a directory takes what it holds,\n"
    "and one that names an image set (NAME) takes all its members. A pattern that\n"
    "matches nothing is named after the run, which then fails.\n",
    // The options.
    "  -C, --directory=DIR  extract below DIR (made when missing)\n"
    "  -v, --verbose        name each file written, on standard output\n"
    "      --png            write converted images as PNG files (RGBA, RGB or\n"
    "                       palette) instead of BMP, named alike but for the\n"
    "                       extension\n"
    "      --               end the options: quarvel -- -v extracts an archive named -v\n"
    "  -h, --help           show this text (alone on the command line)\n"
    "      --version        show the version (alone on the command line)\n",
    // The environment.
    "  QUARVEL_THREADS=N    threads that read, convert and write entries, 1 to 64\n"
    "                       (1: all on one thread); unset, one per core, at most 8\n",
    // The exit statuses.
    "Exit status: 0 when every entry was extracted, {failure} when the arguments are\n"
    "wrong, a file cannot be opened, read or written, the archive is malformed\n"
    "or entries were skipped, {fault} on an internal fault. See {guide:quarvel}.\n",
};

// The ids connect the rows of kOptions with the cases in parse_command_line.
enum OptionId { kDirectory, kVerbose, kPng, kHelpOption, kVersion };

constexpr std::array<ProgramOption, 5> kOptions = {{
    {kDirectory, 'C', "directory", "a directory"},
    {kVerbose, 'v', "verbose", nullptr},
    {kPng, 0, "png", nullptr},
    {kHelpOption, 'h', "help", nullptr},
    {kVersion, 0, "version", nullptr},
}};

bool names_existing_file(std::string_view argument) {
  // Anything that is not missing counts, not only a regular file.
  return host::file_system().file_kind(host_path_from_user(argument)) != host::FileKind::missing;
}

// Works on a copy of the command, so program_name and whatever was parsed before the error stay in
// the result; the usage line needs the name.
Command usage_error(Command command, std::string what) {
  command.kind = CommandKind::usage_error;
  command.error = std::move(what);
  return command;
}

// QUARVEL_THREADS, or the cores when it is no number the run can take.
std::size_t threads_for_the_run() {
  const char* setting = std::getenv("QUARVEL_THREADS");
  const ThreadsChoice chosen = extraction_threads(setting, host::available_cores());
  // A refused setting costs a message, not the run, which goes on with the number chosen in its
  // place.
  if (chosen.refused) {
    // Widened for the format: MinGW's printf checks know no %zu.
    report(
        "QUARVEL_THREADS=%s: not a number from 1 to %llu; using %llu threads (one per core, at "
        "most %llu)\n",
        setting, static_cast<unsigned long long>(kMaxExtractionThreads),
        static_cast<unsigned long long>(chosen.threads),
        static_cast<unsigned long long>(kDefaultMaxExtractionThreads));
  }
  return chosen.threads;
}

}  // namespace

Command parse_command_line(int argc, const char* const* argv) {
  Command command;
  // Set before any return, so that every kind of result carries the name its usage line needs.
  command.program_name = program_name(argc, argv, "quarvel");
  // Command starts out as no_arguments, so the untouched object is the right answer here.
  if (argc < 2) return command;
  if (argc == 2) {
    // The one-argument program: an archive, whatever it is called, unless it
    // asks about the program or is an option that names no file.
    const std::string_view argument = argv[1];
    switch (alone_word(argc, argv)) {
      case AloneWord::help:
        command.kind = CommandKind::help;
        return command;
      case AloneWord::version:
        command.kind = CommandKind::version;
        return command;
      case AloneWord::none:
        break;
    }
    // The file system is asked last, and only about words that begin with a dash. data.qvx and a
    // lone - are taken as archives at once; -v is one if something of that name exists, and
    // otherwise goes on to the grammar, which reads it as an option and leaves no archive.
    if (!argument.starts_with("-") || argument == "-" || names_existing_file(argument)) {
      command.kind = CommandKind::extract;
      command.archive_path = argument;
      return command;
    }
  }

  // Reached with two or more arguments, or with a single dash word that names nothing.
  ParsedArguments parsed = parse_arguments(argc, argv, kOptions);
  if (!parsed.error.empty()) return usage_error(command, parsed.error);
  for (ParsedArguments::Option& option : parsed.options) {
    switch (option.id) {
      case kDirectory:
        // A second directory would replace the first, so it is refused, with the option spelled as
        // the user wrote it.
        if (command.choices.directory)
          return usage_error(command, option.spelling + ": given twice");
        command.choices.directory = std::move(option.value);
        break;
      case kVerbose:
        command.choices.verbose = true;
        break;
      case kPng:
        command.choices.images = ImageFileType::png;
        break;
      case kHelpOption:
        // The lone words were answered before the grammar ran, so --help here has other arguments
        // beside it.
        return usage_error(command, beside_others(AloneWord::help));
      case kVersion:
        return usage_error(command, beside_others(AloneWord::version));
      default:
        break;
    }
  }
  if (parsed.operands.empty()) return usage_error(command, "an archive is needed");
  // Set only after every check has passed, so no refused command line comes back as an extraction.
  command.kind = CommandKind::extract;
  // Only the first operand is moved from; the rest stay intact and are copied as patterns. From
  // a.qvx, x and y come the archive a.qvx and the patterns x and y.
  command.archive_path = std::move(parsed.operands.front());
  command.choices.patterns.assign(parsed.operands.begin() + 1, parsed.operands.end());
  return command;
}

int answer_without_extracting(const Command& command) {
  switch (command.kind) {
    case CommandKind::help:
      return print_help(kHelp, command.program_name);
    case CommandKind::version:
      return print_version("quarvel " QUARVEL_VERSION "\n");
    case CommandKind::usage_error:
      return refuse_command_line(kHelp, command.program_name, command.error);
    case CommandKind::extract:
    // extract has no answer here and is listed to complete the switch; it would share the banner
    // and the failure status with an empty command line.
    case CommandKind::no_arguments:
      break;
  }
  report_lines(kBanner + usage_text(kHelp, command.program_name));
  return kStatusFailure;
}

int run_command_line(FileSystem& files, int argc, const char* const* argv) {
  const Command command = parse_command_line(argc, argv);
  if (command.kind != CommandKind::extract) return answer_without_extracting(command);
  // Read after the other kinds have returned, so a bad QUARVEL_THREADS adds no message to --help
  // or to a usage error.
  const std::size_t threads = threads_for_the_run();
  const std::unique_ptr<ProgressMeter> progress = progress_meter_for_error_stream();
  // The meter is lent as a raw pointer; this function keeps ownership until the run is over.
  const int status =
      run_extraction(files, command.archive_path, progress.get(), threads, command.choices);
  // The flush is checked only with -v, as that is when the run lists files on standard output.
  return status_after_listing(status, command.choices.verbose);
}

}  // namespace quarvel
