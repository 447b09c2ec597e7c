// POSIX implementation of the host layer's directory walks and renames.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "host/host.h"

namespace quarvel::host {
namespace {

FileKind kind_of(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return FileKind::regular;
  if (S_ISDIR(status.st_mode)) return FileKind::directory;
  return FileKind::other;
}

}  // namespace

// The path's own entry is examined without following a link, so a symbolic link counts as other
// even when its target is gone. Each failure reads as missing, a refused search permission
// included.
FileKind file_kind(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return FileKind::missing;
  return kind_of(status);
}

// Links are followed here, unlike in file_kind, so two different paths that reach the same file
// give equal device and inode pairs.
HostResult<FileIdentity> path_identity(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {{}, errno};
  return {{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)},
          0};
}

HostResult<std::vector<DirectoryItem>> list_directory(const std::string& path) {
  DIR* directory = ::opendir(path.c_str());
  if (directory == nullptr) return {{}, errno};
  HostResult<std::vector<DirectoryItem>> result;
  // The descriptor belongs to the directory stream: closedir releases it, so it must not be closed
  // separately or used after that.
  const int descriptor = ::dirfd(directory);
  for (;;) {
    // readdir returns null both at the end and on failure, and only errno tells them apart, so it
    // is cleared before each call. On failure the items read so far are returned beside the error.
    errno = 0;
    const dirent* item = ::readdir(directory);
    if (item == nullptr) {
      result.error = errno;
      break;
    }
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    struct stat status {};
    DirectoryItem listed{name, FileKind::missing, {}, 0};
    // Looking the name up relative to the open directory keeps it tied to the directory being
    // listed, even if its path is renamed meanwhile. An entry that cannot be examined stays in the
    // list as missing, with its own error, and the walk goes on.
    if (::fstatat(descriptor, item->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
      listed.kind = kind_of(status);
      listed.identity = {static_cast<std::uint64_t>(status.st_dev),
                         static_cast<std::uint64_t>(status.st_ino)};
    } else {
      listed.error = errno;
    }
    result.value.push_back(std::move(listed));
  }
  ::closedir(directory);
  return result;
}

HostResult<FileHandle> create_new_file(const std::string& path, FileMode mode) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return {-1, errno};
  return {fd, 0};
}

HostResult<FileMode> file_mode(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {0, errno};
  // The mask keeps the nine permission bits and drops the file type and the set-id bits: 0104755
  // becomes 0755.
  return {static_cast<FileMode>(status.st_mode & 0777), 0};
}

int set_file_mode(FileHandle file, FileMode mode) {
  return ::fchmod(file, static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

int rename_file(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int remove_file(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

}  // namespace quarvel::host
