// The lister: one line per output `quarvel ARCHIVE` would write, from the
// table, the name block and the image record headers alone.
#pragma once

#include <string_view>

#include "codecs/picture/image_file_type.h"
#include "host/host.h"

namespace quarvel {

// Prints the listing on the standard output stream, images named as files of
// type `images`. Returns the process status: 0, or -1 when the archive cannot
// be read (with extraction's message).
int run_listing(FileSystem& files, std::string_view archive_path,
                ImageFileType images = ImageFileType::bmp);

// The lister's command line: exactly one argument, the archive, after --png
// for the names `quarvel --png` writes; or --help or --version.
int run_list_command_line(FileSystem& files, int argc, const char* const* argv);

}  // namespace quarvel
