// How a path built from archive names is named on the host. The archive's
// bytes are Shift-JIS as Windows writes it (code page 932) with "/" and the
// backslash as separators; a host that uses only "/" and UTF-8 names gets
// every backslash outside a double-byte character as a separator and every
// component that decodes as CP932 in UTF-8 (one that does not keeps its bytes).
#pragma once

#include <string>
#include <string_view>

namespace quarvel {

std::string archive_path_to_host(std::string_view archive_path);

}  // namespace quarvel
