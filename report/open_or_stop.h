// Opening files, or stopping the run with the one line "Could not open %s (%s)".
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "host/host.h"
#include "report/interruption.h"

namespace quarvel {

// New outputs get what every archiver gives them: read and write permission
// for everyone, and search permission for directories, less the user's umask.
inline constexpr FileMode kNewFileMode = 0666;
inline constexpr FileMode kNewDirectoryMode = 0777;

// A file opened for writing, and whether it is a plain file, which a run that
// fails or is interrupted while writing it removes, rather than a device or
// a pipe, which are never removed. A file the open created is guarded against
// interruption from that instant on.
struct OpenedOutput {
  FileHandle handle = -1;
  bool regular = false;
  GuardedOutput guard;
};

// Opens `host_path` (as the host names it) for reading; on failure reports it
// with that name and stops the run.
FileHandle open_for_reading_or_stop(FileSystem& files, const std::string& host_path);

// Opens `host_path`, a name the user gave, for writing: created, or what is
// there (through any link) cut to length zero; stops the run when the host
// refuses.
OpenedOutput open_output_or_stop(FileSystem& files, const std::string& host_path);

// Creates `host_path` anew for writing, replacing whatever stands at the name
// but a directory: a file (whose other names keep their bytes), a link (never
// what it leads to) or a pipe. When the name leads to the file `keep` (by
// itself or through a link) nothing is changed and the result is empty. The
// file is created as `name` below `base` when a directory on its path is held
// open (`name` is then the rest of the path), by `host_path` else; should
// the run be interrupted while it is written, it goes with the empty ones of
// the `made_levels` innermost directories of its path, which were made for
// it. Stops the run when the host refuses.
std::optional<OpenedOutput> replace_output_unless(FileSystem& files, const std::string& host_path,
                                                  const FileIdentity& keep, std::size_t made_levels,
                                                  DirectoryHandle base = kNoDirectory,
                                                  const std::string& name = {});

}  // namespace quarvel
