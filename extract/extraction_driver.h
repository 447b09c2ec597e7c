// The extraction run: load the archive's header, entry table and names, walk
// the entries once with the directory stack, and write every file entry below
// the working directory, converted or raw.
#pragma once

#include <cstddef>
#include <string_view>

#include "image/image_file_type.h"
#include "support/host/host.h"

namespace quarvel {

class ProgressMeter;

// Extracts the archive at `archive_path` (as the user gave it) through
// `files`, writing converted images as files of type `images` and telling
// `progress` (when there is one) of every file entry done.
// Returns the process status: 0, or -1 when an entry was skipped or the run
// had to stop. With one thread every entry is done on the calling thread in
// table order; with more, entries are decided in table order and their work
// is spread over that many threads, with the same tree, messages and status
// (extract/PIPELINE.md).
int run_extraction(FileSystem& files, std::string_view archive_path,
                   ProgressMeter* progress = nullptr, std::size_t threads = 1,
                   ImageFileType images = ImageFileType::bmp);

// Threads for a run: QUARVEL_THREADS when it is set to a number (1 runs
// everything on one thread), otherwise the number of cores, at most 8.
inline constexpr std::size_t kDefaultMaxExtractionThreads = 8;
inline constexpr std::size_t kMaxExtractionThreads = 64;
std::size_t extraction_threads(const char* setting, unsigned cores);

// The program's command line: one argument, the archive, after --png for
// PNG images (or --help, -h, --version alone).
int run_command_line(FileSystem& files, int argc, const char* const* argv);

}  // namespace quarvel
