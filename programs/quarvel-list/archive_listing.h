// The lister: one line per output `quarvel ARCHIVE` would write, from the
// table, the name block and the image record headers alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "codecs/picture/image_file_type.h"
#include "host/host.h"

namespace quarvel {

// Prints the listing on the standard output stream, images named as files of
// type `images`; with `patterns`, only the outputs extraction would select.
// Returns the process status: 0, or -1 when the archive cannot be read (with
// extraction's message) or a pattern matched nothing (named after the list).
int run_listing(FileSystem& files, std::string_view archive_path,
                ImageFileType images = ImageFileType::bmp,
                const std::vector<std::string>& patterns = {});

// The lister's command line, in the grammar the three programs share:
// [--png] [--] ARCHIVE [PATTERN...], or --help or --version alone.
int run_list_command_line(FileSystem& files, int argc, const char* const* argv);

}  // namespace quarvel
