// The extraction run: load the archive's header, entry table and names, walk
// the entries once with the directory stack, and write every file entry below
// the working directory, converted or raw.
#pragma once

#include <string_view>

#include "support/host/host.h"

namespace quarvel {

class ProgressMeter;

// Extracts the archive at `archive_path` (as the user gave it) through
// `files`, telling `progress` (when there is one) of every file entry done.
// Returns the process status: 0, or -1 when an entry was skipped or the run
// had to stop.
int run_extraction(FileSystem& files, std::string_view archive_path,
                   ProgressMeter* progress = nullptr);

// The program's command line: one argument, the archive (or --help, -h,
// --version alone).
int run_command_line(FileSystem& files, int argc, const char* const* argv);

}  // namespace quarvel
