// The extraction run: load the archive's header, entry table and names, walk
// the entries once with the directory stack, and write every file entry below
// the working directory, converted or raw.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/picture/image_file_type.h"
#include "host/host.h"

namespace quarvel {

class ProgressMeter;

// What the command line chooses beyond the archive.
struct ExtractionChoices {
  // Extract below this directory (as the user gave it; made when missing)
  // instead of the working directory.
  std::optional<std::string> directory;
  // One line on standard output per file written.
  bool verbose = false;
  // Extract only the outputs whose paths match one of these; each that
  // matches nothing is named after the run, which then fails.
  std::vector<std::string> patterns;
  // The file type converted images are written as (--png).
  ImageFileType images = ImageFileType::bmp;
  // When set, counts the files written whole.
  std::size_t* files_written = nullptr;
};

// Extracts the archive at `archive_path` (as the user gave it) through
// `files`, as `choices` ask, telling `progress` (when there is one) of every file entry done.
// Returns the process status: 0, or -1 when an entry was skipped or the run
// had to stop. With one thread every entry is done on the calling thread in
// table order; with more, entries are decided in table order and their work
// is spread over that many threads, with the same tree, messages and status
// (extract/PIPELINE.md).
int run_extraction(FileSystem& files, std::string_view archive_path,
                   ProgressMeter* progress = nullptr, std::size_t threads = 1,
                   const ExtractionChoices& choices = {});

// Threads for a run: QUARVEL_THREADS when it is a number in digits from 1
// (everything on one thread) to kMaxExtractionThreads, otherwise the number
// of cores, at most kDefaultMaxExtractionThreads. A setting that is there
// (not empty) and no such number is `refused`, for the program to say so.
inline constexpr std::size_t kDefaultMaxExtractionThreads = 8;
inline constexpr std::size_t kMaxExtractionThreads = 64;
struct ThreadsChoice {
  std::size_t threads;
  bool refused = false;
};
ThreadsChoice extraction_threads(const char* setting, unsigned cores);

}  // namespace quarvel
