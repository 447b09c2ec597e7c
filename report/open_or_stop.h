// Opening files, or stopping the run with the one line "Could not open %s (%s)".
#pragma once

#include <optional>
#include <string>

#include "host/host.h"

namespace quarvel {

// New outputs get what every archiver gives them: read and write permission
// for everyone, and search permission for directories, less the user's umask.
inline constexpr FileMode kNewFileMode = 0666;
inline constexpr FileMode kNewDirectoryMode = 0777;

// A file opened for writing, and whether it is a plain file, which a run that
// fails or is interrupted while writing it removes, rather than a device or
// a pipe, which are never removed.
struct OpenedOutput {
  FileHandle handle = -1;
  bool regular = false;
};

// Opens `host_path` (as the host names it) for reading; on failure reports it
// with that name and stops the run.
FileHandle open_for_reading_or_stop(FileSystem& files, const std::string& host_path);

// Opens `host_path` for writing, created or cut to length zero; stops the
// run when the host refuses.
OpenedOutput open_output_or_stop(FileSystem& files, const std::string& host_path);

// The same, unless it turns out to be the file `keep` (reached through any
// name or link): then nothing is changed and the result is empty. A new file
// is created as `name` below `base` when a directory on its path is held
// open (`name` is then the rest of the path), by `host_path` else.
std::optional<OpenedOutput> open_for_overwrite_unless(FileSystem& files,
                                                      const std::string& host_path,
                                                      const FileIdentity& keep,
                                                      DirectoryHandle base = kNoDirectory,
                                                      const std::string& name = {});

}  // namespace quarvel
