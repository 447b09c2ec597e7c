// How a path built from archive names is named on the host. The archive's
// bytes are Shift-JIS as Windows writes it (code page 932) with "/" and the
// backslash as separators; a host that uses only "/" and UTF-8 names gets
// every backslash outside a double-byte character as a separator and every
// component that decodes as CP932 in UTF-8. A component that does not decode
// keeps its bytes on a POSIX host; a Windows host, whose names are UTF-16,
// gets it byte for byte as Latin-1 characters (in UTF-8, which its host
// layer turns into UTF-16).
#pragma once

#include <string>
#include <string_view>

#include "host/host.h"

namespace quarvel {

std::string archive_path_to_host(std::string_view archive_path, host::NameRules rules);

// Under the rules of the host the program runs on.
std::string archive_path_to_host(std::string_view archive_path);

}  // namespace quarvel
