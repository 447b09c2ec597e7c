/*
 * Extracts each dropped archive into a folder beside it, then keeps the console window open until
 * a key is pressed. The runs go one after another, and a failed one does not stop the next. Their
 * results are collected as lines and printed together at the end, below the messages of all the
 * runs.
 */
#include "programs/quarvel/dropped_archives.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/run_status.h"
#include "extract/extraction_driver.h"
#include "names/native_path.h"
#include "programs/version.h"
#include "report/messages.h"
#include "report/progress_meter.h"

namespace quarvel {
namespace {

constexpr const char* kHowToUse =
    "quarvel " QUARVEL_VERSION
    " extracts the engine's archives (.qvx).\n"
    "\n"
    "Drop one or more archives on quarvel.exe: each is extracted into a folder\n"
    "named after it, next to it. To choose the folder, extract only some files\n"
    "or write PNG images, run it from a console (cmd or PowerShell):\n"
    "quarvel --help shows how.\n";

constexpr const char* kClosing = "Press any key to close this window.";

// Gives "0 files", "1 file" and "2 files".
std::string files_text(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " file" : " files");
}

}  // namespace

bool started_by_explorer(const host::ConsoleStart& start) {
  return start.processes_on_console == 1 && start.input_is_console && start.output_is_console &&
         start.error_is_console;
}

std::string folder_for_archive(std::string_view archive_path) {
  const std::size_t name = archive_path.find_last_of("/\\") + 1;  // 0 without a separator
  const std::size_t dot = archive_path.rfind('.');
  // The dot must lie inside the name and not begin it. In D:\a.b\data the name starts at 7 and the
  // last dot is at 4, so the result is D:\a.b\data_files; .qvx becomes .qvx_files.
  if (dot != std::string_view::npos && dot > name) return std::string(archive_path.substr(0, dot));
  return std::string(archive_path) + "_files";
}

int run_dropped_archives(FileSystem& files, int argc, const char* const* argv) {
  // Without an archive, as for a command line without one.
  int status = kStatusFailure;
  if (argc < 2) {
    host::write_output_stream(kHowToUse);
  } else {
    // Paths made whole first: each run extracts from inside its folder.
    std::vector<std::string> archives;
    for (int i = 1; i < argc; ++i)
      archives.push_back(host::absolute_path(host_path_from_user(argv[i])));
    const std::size_t threads =
        extraction_threads(std::getenv("QUARVEL_THREADS"), host::available_cores()).threads;
    std::vector<std::string> summary;
    status = kStatusSuccess;
    for (const std::string& archive : archives) {
      std::size_t written = 0;
      ExtractionChoices choices;
      choices.directory = folder_for_archive(archive);
      // The run counts into this local, which is made anew at 0 for each archive, so no count
      // carries over.
      choices.files_written = &written;
      const std::unique_ptr<ProgressMeter> progress = progress_meter_for_error_stream();
      const int extracted = run_extraction(files, archive, progress.get(), threads, choices);
      std::string line = archive + ": ";
      // A failed run that still wrote something falls to the other branch, which gives its count
      // and mentions the problems.
      if (extracted != kStatusSuccess && written == 0) {
        line += "nothing written, for the problem named above";
      } else {
        line += files_text(written) + " written to " + *choices.directory;
        if (extracted != kStatusSuccess) line += ", with the problems named above";
      }
      // Keeps the first failure: results 0, -1, 0 give -1.
      if (status == kStatusSuccess) status = extracted;
      summary.push_back(line);
    }
    write_output_line("");
    for (const std::string& line : summary) write_output_line(line);
  }
  write_output_line("");
  write_output_line(kClosing);
  // Must stay last, since the window closes with the program.
  host::wait_for_key();
  return status;
}

}  // namespace quarvel
