// Paths written in the Cygwin forms (/cygdrive/c/..., /c/...) become
// drive-letter paths that a Windows run-time can open.
#pragma once

#include <string>
#include <string_view>

namespace quarvel {

// The drive-letter form of a path that begins with a Cygwin drive: a leading
// "/cygdrive/X/" (or "/cygdrive/X" alone) or "/X/" becomes "X:/" (or "X:").
// Every other path comes back unchanged, whatever it holds later on: a
// "cygdrive" further along is a name like any other.
std::string to_native_path(std::string_view path);

// What the host opens for a path the user gave: the drive-letter form on hosts
// that have drive letters, the path itself elsewhere.
std::string host_path_from_user(std::string_view path);

}  // namespace quarvel
