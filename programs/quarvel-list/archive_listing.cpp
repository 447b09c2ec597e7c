/*
 * Prints one tab-separated line for each file an extraction would write or skip.
 * run_list_command_line turns the arguments into an archive path, an image type and patterns, and
 * run_listing walks the archive's entries through preview_extraction. An entry that is not skipped
 * whole is expanded into planned outputs, which are filtered by the patterns and printed as they
 * come. One OutputSelection lives through the whole walk and remembers which patterns matched, so
 * patterns without a match can be reported only once the walk is over.
 */
#include "programs/quarvel-list/archive_listing.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <string>

#include "archive/archive_file.h"
#include "base/run_status.h"
#include "codecs/engine/graphics_format.h"
#include "convert/entry_outputs.h"
#include "convert/extraction_preview.h"
#include "host/host.h"
#include "names/native_path.h"
#include "output/output_selection.h"
#include "programs/common/program_command_line.h"
#include "programs/common/standard_output.h"
#include "programs/version.h"
#include "report/host_errors.h"
#include "report/messages.h"
#include "report/shown_text.h"

namespace quarvel {
namespace {

const char* kind_name(OutputKind kind) {
  switch (kind) {
    case OutputKind::raw:
      return "raw";
    case OutputKind::graphics:
      return "graphics";
    case OutputKind::composition:
      return "composition";
  }
  // The switch has no default, so a compiler can warn when a new OutputKind is left out; this
  // return covers a value outside the enumeration.
  return "raw";
}

void print_line(const std::string& line) {
  host::write_output_stream(line);
  // The check follows each line, so a long listing can end at the first one that meets a closed
  // output instead of going through the whole archive.
  stop_if_output_closed();
}

// Needs output.host_path to be set, since it is dereferenced without a test; run_listing chooses
// by it. A raw file gets three columns, and an image seven: width, height, pixel type and method
// follow the kind.
std::string listing_line(const PreviewedEntry& entry, const PlannedOutput& output) {
  // The path as messages show it: the tabs between the columns stay the only
  // ones.
  std::string line = shown_text(*output.host_path);
  line += '\t' + std::to_string(entry.record.data_size) + '\t' + kind_name(output.kind);
  if (output.kind != OutputKind::raw) {
    line += '\t' + std::to_string(output.shape.width) + '\t' + std::to_string(output.shape.height) +
            '\t' + pixel_type_text(output.shape.pixel_type) + '\t' +
            plane_method_text(output.shape.compression);
  }
  return line + '\n';
}

// An output extraction skips though the entry's own path was kept: an image
// name that passes a limit, or a raw file Windows would store as another name.
std::string skipped_output_line(const PreviewedEntry& entry, const PlannedOutput& output) {
  return shown_text(output.skip_subject) + '\t' + std::to_string(entry.record.data_size) +
         "\tskipped: " + output.skip_reason + '\n';
}

// With patterns, whether the listing shows `output`: by its path, or by the
// name of the image it comes from, as extraction selects it.
bool listed(OutputSelection& selection, const PlannedOutput& output) {
  if (selection.everything()) return true;
  // An output without a host path will not be written, so the patterns are tried on its skip
  // subject instead.
  bool selected = selection.note(output.host_path ? *output.host_path : output.skip_subject);
  if (const std::optional<std::string> image = image_name(output)) {
    // note stands before the || so that it runs even when the path already matched. The other way
    // round, a pattern that names only the image could stay counted as unmatched.
    selected = selection.note(*image) || selected;
  }
  return selected;
}

// The listing is flushed before the patterns are named, so that the messages come after it. Any
// unmatched pattern turns the status into a failure, even when the flush succeeded; without one,
// the flush's status stands.
int listing_status(const OutputSelection& selection, const ArchiveFile& archive) {
  int status = finish_standard_output();
  for (const std::string& pattern : selection.unmatched()) {
    report("%s: not found in %s\n", pattern.c_str(), archive.path().c_str());
    status = kStatusFailure;
  }
  return status;
}

}  // namespace

int run_listing(FileSystem& files, std::string_view archive_path, ImageFileType images,
                const std::vector<std::string>& patterns) {
  OutputSelection selection(patterns);
  try {
    ArchiveFile archive(files, archive_path);
    preview_extraction(archive, [&](const PreviewedEntry& entry) {
      if (entry.skip_reason) {
        // note is called only when there are patterns. The return leaves this entry alone, not the
        // listing.
        if (!selection.everything() && !selection.note(entry.shown_name)) return;
        print_line(shown_text(entry.shown_name) + '\t' + std::to_string(entry.record.data_size) +
                   "\tskipped: " + *entry.skip_reason + '\n');
        return;
      }
      // Only the record headers are read, never whole entries.
      const EntryReader read = reader_of(archive, entry.record);
      for (const PlannedOutput& output : outputs_by_headers(entry, read, images)) {
        if (!listed(selection, output)) continue;
        print_line(output.host_path ? listing_line(entry, output)
                                    : skipped_output_line(entry, output));
      }
    });
    return listing_status(selection, archive);
  } catch (const RunStopped& stopped) {
    // A stopped run never reaches listing_status, so the lines already printed are flushed here;
    // the status is the one the stop carries.
    std::fflush(stdout);
    return stopped.status;
  } catch (const std::bad_alloc&) {
    // Beyond the table and the names, which say so themselves.
    std::fflush(stdout);
    report_out_of_memory(host_path_from_user(archive_path), "its listing");
    return kStatusFailure;
  }
}

namespace {

constexpr std::array<const char*, 1> kUsageForms = {"[--png] [--] ARCHIVE [PATTERN...]"};

// Filled by position, in the order of ProgramHelp's fields; host_notes is left at its default. The
// words in braces are names to be replaced, so they must keep their spelling.
constexpr ProgramHelp kHelp = {
    kUsageForms,
    // The description.
    "Lists what quarvel would write for the archive, one line per file: path,\n"
    "stored size, kind (raw, graphics, composition or skipped: why), and for\n"
    "images width, height, pixel type and method, separated by tabs. With\n"
    "patterns, only the files quarvel ARCHIVE PATTERN... would write are listed,\n"
    "and a pattern that matches nothing is named after the listing, which then\n"
    "fails.\n",
    // The options.
    "      --png      list what quarvel --png writes (images as PNG files)\n"
    "      --         end the options\n"
    "  -h, --help     show this text (alone on the command line)\n"
    "      --version  show the version (alone on the command line)\n",
    // The environment.
    "  none is read\n",
    // The exit statuses.
    "Exit status: 0 when the archive was listed, {failure} when the arguments are\n"
    "wrong, a pattern matched nothing, or the archive cannot be read or is\n"
    "malformed, {fault} on an internal fault. See {guide:quarvel-list}.\n",
};

// These ids tie a row of kOptions to its case in the switch of run_list_command_line.
enum OptionId { kPng, kHelpOption, kVersion };

constexpr std::array<ProgramOption, 3> kOptions = {{
    {kPng, 0, "png", nullptr},
    {kHelpOption, 'h', "help", nullptr},
    {kVersion, 0, "version", nullptr},
}};

}  // namespace

int run_list_command_line(FileSystem& files, int argc, const char* const* argv) {
  const char* program = program_name(argc, argv, "quarvel-list");
  // Must come first: it deals with an empty command line and with --help or --version alone, so
  // the one-argument test below sees neither.
  if (const std::optional<int> answered =
          answer_alone(kHelp, program, "quarvel-list " QUARVEL_VERSION "\n", argc, argv)) {
    return *answered;
  }
  // As quarvel's: one argument is the archive, whatever it is called.
  if (argc == 2) return run_listing(files, argv[1]);
  ParsedArguments parsed = parse_arguments(argc, argv, kOptions);
  if (!parsed.error.empty()) return refuse_command_line(kHelp, program, parsed.error);
  ImageFileType images = ImageFileType::bmp;
  for (const ParsedArguments::Option& option : parsed.options) {
    switch (option.id) {
      case kPng:
        images = ImageFileType::png;
        break;
      case kHelpOption:
        // A lone --help was answered above, so here it stands beside other arguments and is a
        // usage error.
        return refuse_command_line(kHelp, program, beside_others(AloneWord::help));
      case kVersion:
        return refuse_command_line(kHelp, program, beside_others(AloneWord::version));
      default:
        break;
    }
  }
  if (parsed.operands.empty()) return refuse_command_line(kHelp, program, "an archive is needed");
  // The check above makes begin() + 1 valid. Operands data.qvx, a* and b* give the archive
  // data.qvx and the patterns a* and b*; a single operand gives no patterns, which lists
  // everything.
  const std::vector<std::string> patterns(parsed.operands.begin() + 1, parsed.operands.end());
  return run_listing(files, parsed.operands.front(), images, patterns);
}

}  // namespace quarvel
