// quarvel-pack's command line: options first, in any order, then the two
// paths.
//
//   quarvel-pack [--images] TREE OUTPUT.qvx
//   quarvel-pack --like ORIGINAL.qvx [--add] TREE OUTPUT.qvx
#pragma once

#include "host/host.h"

namespace quarvel {

int run_pack_command_line(FileSystem& files, int argc, const char* const* argv);

}  // namespace quarvel
