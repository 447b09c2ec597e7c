/*
 * Opens a file for reading or writing, converting a user's path first; callers get a handle only
 * when the open succeeded, since a refusal is reported and ends the run here.
 */
#include "support/open_or_exit.h"

#include "support/messages.h"
#include "support/native_path.h"
#include "support/run_status.h"

namespace quarvel {

FileHandle open_host_path_or_stop(FileSystem& files, const std::string& host_path, OpenMode mode) {
  HostResult<FileHandle> opened = mode == OpenMode::read ? files.open_for_reading(host_path)
                                                         : files.create_for_writing(host_path);
  if (!opened.ok()) {
    report("Could not open %s (%s)\n", host_path.c_str(), host::error_text(opened.error).c_str());
    stop_run(kStatusFailure);
  }
  // Reached only with an open file.
  return opened.value;
}

FileHandle open_or_exit(FileSystem& files, std::string_view path, OpenMode mode) {
  return open_host_path_or_stop(files, host_path_from_user(path), mode);
}

}  // namespace quarvel
