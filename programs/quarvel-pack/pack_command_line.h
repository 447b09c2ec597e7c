// quarvel-pack's command line, in the grammar the three programs share:
//
//   quarvel-pack [-v] [--images] TREE OUTPUT.qvx
//   quarvel-pack [-v] --like ORIGINAL.qvx [--add [--images]] TREE OUTPUT.qvx
#pragma once

#include "host/host.h"

namespace quarvel {

int run_pack_command_line(FileSystem& files, int argc, const char* const* argv);

}  // namespace quarvel
