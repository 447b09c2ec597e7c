// Opening a file named by the user, or stopping the run with the one line
// "Could not open %s (%s)".
#pragma once

#include <string_view>

#include "support/host/host.h"

namespace quarvel {

enum class OpenMode { read, write };

// Opens `host_path` as the host names it; on failure reports it with that name
// and stops the run.
FileHandle open_host_path_or_stop(FileSystem& files, const std::string& host_path, OpenMode mode);

// Converts a user's path (Cygwin forms on hosts with drive letters) and opens it.
FileHandle open_or_exit(FileSystem& files, std::string_view path, OpenMode mode);

}  // namespace quarvel
