#include "report/open_or_stop.h"

#include <cerrno>

#include "host/scoped_file.h"
#include "report/host_errors.h"

namespace quarvel {
namespace {

// How often a name that another run keeps taking is replaced again.
constexpr int kReplaceAttempts = 4;

bool leads_to(FileSystem& files, const std::string& host_path, const FileIdentity& file) {
  const HostResult<FileIdentity> found = files.identity_of(host_path);
  return found.ok() && found.value == file;
}

}  // namespace

FileHandle open_for_reading_or_stop(FileSystem& files, const std::string& host_path) {
  HostResult<FileHandle> opened = files.open_for_reading(host_path);
  if (!opened.ok()) stop_on_host_error(FileAction::open, host_path, opened.error);
  return opened.value;
}

// The file is opened without cutting it, so that what it is can be looked at
// before anything is destroyed.
OpenedOutput open_output_or_stop(FileSystem& files, const std::string& host_path) {
  OpenedOutput output;
  // Most outputs are new: a file created here is empty.
  const HostResult<FileHandle> created =
      output.guard.create(host_path, 0, [&] { return files.create_new(host_path, kNewFileMode); });
  if (created.ok()) {
    output.handle = created.value;
    output.regular = true;
    return output;
  }
  HostResult<FileHandle> opened = files.open_for_writing(host_path, kNewFileMode);
  if (!opened.ok()) stop_on_host_error(FileAction::open, host_path, opened.error);
  ScopedFile file(files, opened.value);
  const HostResult<FileStatus> status = files.status(file.get());
  if (!status.ok()) stop_on_host_error(FileAction::open, host_path, status.error);
  // Devices and pipes have nothing to cut, and refuse to be cut.
  if (status.value.regular && status.value.length > 0) {
    if (int error = files.truncate(file.get()); error != 0) {
      stop_on_host_error(FileAction::open, host_path, error);
    }
  }
  output.handle = file.release();
  output.regular = status.value.regular;
  return output;
}

std::optional<OpenedOutput> replace_output_unless(FileSystem& files, const std::string& host_path,
                                                  const FileIdentity& keep, std::size_t made_levels,
                                                  DirectoryHandle base, const std::string& name) {
  OpenedOutput output;
  // Most outputs are new, and are created by their name in a directory held
  // open; a name that is taken is replaced by its whole path.
  HostResult<FileHandle> created = output.guard.create(host_path, made_levels, [&] {
    return base == kNoDirectory ? files.create_new(host_path, kNewFileMode)
                                : files.create_new_in(base, name, kNewFileMode);
  });
  const auto create_by_path = [&] { return files.create_new(host_path, kNewFileMode); };
  if (!created.ok() && created.error != host::error_exists() && base != kNoDirectory) {
    // The whole path says best why it cannot be created.
    created = output.guard.create(host_path, made_levels, create_by_path);
  }
  for (int attempt = 0;
       attempt < kReplaceAttempts && !created.ok() && created.error == host::error_exists();
       ++attempt) {
    // The archive, by this name or through a link, is never replaced.
    if (leads_to(files, host_path, keep)) return std::nullopt;
    // A file, a link (never what it leads to) or a pipe: a hard link's other
    // names keep their bytes. A name gone meanwhile is simply taken.
    const int removed = files.remove_name(host_path);
    if (removed != 0 && removed != ENOENT) {
      created.error = removed;
      break;
    }
    created = output.guard.create(host_path, made_levels, create_by_path);
  }
  if (!created.ok()) {
    // A file that may not be replaced, the archive among them, refuses it.
    if (leads_to(files, host_path, keep)) return std::nullopt;
    stop_on_host_error(FileAction::open, host_path, created.error);
  }
  output.handle = created.value;
  output.regular = true;
  return output;
}

}  // namespace quarvel
