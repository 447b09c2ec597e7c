// Paths written in the Cygwin forms (/cygdrive/c/..., /c/...) become
// drive-letter paths that a Windows run-time can open.
#pragma once

#include <string>
#include <string_view>

namespace quarvel {

// Replaces every occurrence of `what` (never empty) in `text`; inserted text is
// never searched again.
void replace_all(std::string& text, std::string_view what, std::string_view with);

// The drive-letter form of a Cygwin path; every other path comes back unchanged.
std::string to_native_path(std::string_view path);

// What the host opens for a path the user gave: the drive-letter form on hosts
// that have drive letters, the path itself elsewhere.
std::string host_path_from_user(std::string_view path);

}  // namespace quarvel
