#include "report/open_or_stop.h"

#include "host/scoped_file.h"
#include "report/host_errors.h"

namespace quarvel {
namespace {

bool names_file(FileSystem& files, const std::string& host_path, const FileIdentity& file) {
  HostResult<FileHandle> opened = files.open_for_reading(host_path);
  if (!opened.ok()) return false;
  ScopedFile reader(files, opened.value);
  const HostResult<FileStatus> status = files.status(reader.get());
  return status.ok() && status.value.identity == file;
}

// The file is opened without cutting it, so that what it is can be looked at
// before anything is destroyed.
std::optional<OpenedOutput> open_for_overwrite(FileSystem& files, const std::string& host_path,
                                               const FileIdentity* keep, DirectoryHandle base,
                                               const std::string& name) {
  // Most outputs are new: a file created here is empty and is not the
  // archive. Anything else takes the careful way below, by the whole path,
  // which also says why an open fails.
  const HostResult<FileHandle> created = base == kNoDirectory
                                             ? files.create_new(host_path, kNewFileMode)
                                             : files.create_new_in(base, name, kNewFileMode);
  if (created.ok()) return OpenedOutput{created.value, true};
  HostResult<FileHandle> opened = files.open_for_writing(host_path, kNewFileMode);
  if (!opened.ok()) {
    // A file that may only be read, the archive among them, refuses the open.
    if (keep != nullptr && names_file(files, host_path, *keep)) return std::nullopt;
    stop_on_host_error(FileAction::open, host_path, opened.error);
  }
  ScopedFile file(files, opened.value);
  const HostResult<FileStatus> status = files.status(file.get());
  if (!status.ok()) stop_on_host_error(FileAction::open, host_path, status.error);
  if (keep != nullptr && status.value.identity == *keep) return std::nullopt;
  // Devices and pipes have nothing to cut, and refuse to be cut.
  if (status.value.regular && status.value.length > 0) {
    if (int error = files.truncate(file.get()); error != 0) {
      stop_on_host_error(FileAction::open, host_path, error);
    }
  }
  return OpenedOutput{file.release(), status.value.regular};
}

}  // namespace

FileHandle open_for_reading_or_stop(FileSystem& files, const std::string& host_path) {
  HostResult<FileHandle> opened = files.open_for_reading(host_path);
  if (!opened.ok()) stop_on_host_error(FileAction::open, host_path, opened.error);
  return opened.value;
}

OpenedOutput open_output_or_stop(FileSystem& files, const std::string& host_path) {
  return *open_for_overwrite(files, host_path, nullptr, kNoDirectory, {});
}

std::optional<OpenedOutput> open_for_overwrite_unless(FileSystem& files,
                                                      const std::string& host_path,
                                                      const FileIdentity& keep,
                                                      DirectoryHandle base,
                                                      const std::string& name) {
  return open_for_overwrite(files, host_path, &keep, base, name);
}

}  // namespace quarvel
