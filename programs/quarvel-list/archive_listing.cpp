#include "programs/quarvel-list/archive_listing.h"

#include <algorithm>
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
#include "programs/common/host_words.h"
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
  return "raw";
}

void print_line(const std::string& line) {
  host::write_output_stream(line);
}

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

}  // namespace

int run_listing(FileSystem& files, std::string_view archive_path, ImageFileType images) {
  try {
    ArchiveFile archive(files, archive_path);
    preview_extraction(archive, [&](const PreviewedEntry& entry) {
      if (entry.skip_reason) {
        print_line(shown_text(entry.shown_name) + '\t' + std::to_string(entry.record.data_size) +
                   "\tskipped: " + *entry.skip_reason + '\n');
        return;
      }
      // Only the record headers are read, never whole entries.
      const EntryReader read = reader_of(archive, entry.record);
      for (const PlannedOutput& output : outputs_by_headers(entry, read, images)) {
        print_line(output.host_path ? listing_line(entry, output)
                                    : skipped_output_line(entry, output));
      }
    });
  } catch (const RunStopped& stopped) {
    std::fflush(stdout);
    return stopped.status;
  } catch (const std::bad_alloc&) {
    // Beyond the table and the names, which say so themselves.
    std::fflush(stdout);
    report_out_of_memory(host_path_from_user(archive_path), "its listing");
    return kStatusFailure;
  }
  return finish_standard_output();
}

int run_list_command_line(FileSystem& files, int argc, const char* const* argv) {
  const char* program = argc > 0 ? argv[0] : "quarvel-list";
  // As quarvel's: only as the whole command line.
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    const HostWords words = host_words();
    print_line(std::string("usage: ") + program +
               " <input.qvx>\n"
               "Lists what quarvel would write for the archive, one line per file:\n"
               "path, stored size, kind (raw, graphics, composition or skipped: why),\n"
               "and for images width, height, pixel type and method, separated by tabs.\n"
               "\n"
               "  --png        list what quarvel --png writes (images as PNG files)\n"
               "  -h, --help   show this text\n"
               "  --version    show the version\n"
               "\n"
               "Exit status: 0 when the archive was listed, " +
               words.failure_status +
               " when the arguments are\n"
               "wrong or the archive cannot be read or is malformed, " +
               words.fault_status + " on an internal\n" + "fault. See " +
               words.guide_of("quarvel-list") + ".\n");
    return finish_standard_output();
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    print_line("quarvel-list " QUARVEL_VERSION "\n");
    return finish_standard_output();
  }
  // As quarvel's: first, and followed by the archive alone.
  if (argc == 3 && std::string_view(argv[1]) == "--png") {
    return run_listing(files, argv[2], ImageFileType::png);
  }
  if (argc != 2 || std::string_view(argv[1]) == "--png") {
    report("usage: %s <input.qvx>\n", program);
    return kStatusFailure;
  }
  return run_listing(files, argv[1]);
}

}  // namespace quarvel
