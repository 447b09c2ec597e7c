// Windows implementation of the host layer's directory walks and renames.
#include <windows.h>
//
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "host/host.h"
#include "host/windows_paths.h"

namespace quarvel::host {
namespace {

using windows::error_number;

// A reparse point (a symbolic link or a junction) is the name itself, never
// what it leads to.
FileKind kind_of(DWORD attributes) {
  // This test must come first: a junction carries the directory bit too (0x400 | 0x10), and
  // testing that bit first would make a walk descend through it.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return FileKind::other;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::directory;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return FileKind::other;
  return FileKind::regular;
}

}  // namespace

FileKind file_kind(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(windows::windows_path(path).c_str());
  // Every failure of the query counts as missing, whatever its cause; a caller that needs the
  // reason has to ask another function.
  if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::missing;
  return kind_of(attributes);
}

namespace {

// Opening for no access at all, with backup semantics, opens directories
// too; `flags` may add FILE_FLAG_OPEN_REPARSE_POINT, for the name itself.
HostResult<FileIdentity> identity_by_opening(const std::wstring& path, DWORD flags) {
  const HANDLE handle =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {{}, error_number(GetLastError())};
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(handle, &information) != 0;
  const DWORD error = GetLastError();
  CloseHandle(handle);
  if (!known) return {{}, error_number(error)};
  return {windows::identity_of(information), 0};
}

}  // namespace

HostResult<FileIdentity> path_identity(const std::string& path) {
  return identity_by_opening(windows::windows_path(path), 0);
}

HostResult<std::vector<DirectoryItem>> list_directory(const std::string& path) {
  const std::wstring pattern = windows::windows_path(path + "/*");
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {{}, error_number(GetLastError())};
  HostResult<std::vector<DirectoryItem>> result;
  do {
    const std::string name = windows::wide_to_utf8(found.cFileName);
    if (name == "." || name == "..") continue;
    DirectoryItem listed{name, kind_of(found.dwFileAttributes), {}, 0};
    // The listing gives no file index: the name itself is asked for it.
    if (listed.kind == FileKind::regular) {
      const HostResult<FileIdentity> identity = identity_by_opening(
          windows::windows_path(path + "/" + name), FILE_FLAG_OPEN_REPARSE_POINT);
      listed.identity = identity.value;
      if (!identity.ok()) listed = {name, FileKind::missing, {}, identity.error};
    }
    result.value.push_back(std::move(listed));
  } while (FindNextFileW(search, &found));
  const DWORD ended = GetLastError();
  if (ended != ERROR_NO_MORE_FILES) result.error = error_number(ended);
  FindClose(search);
  return result;
}

HostResult<FileHandle> create_new_file(const std::string& path, FileMode mode) {
  // _O_EXCL makes the existence check and the creation one step: a name already taken fails with
  // EEXIST.
  const int fd = _wopen(windows::windows_path(path).c_str(),
                        _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                        windows::permission_flags(mode));
  if (fd < 0) return {-1, errno};
  return {fd, 0};
}

HostResult<FileMode> file_mode(const std::string& path) {
  if (GetFileAttributesW(windows::windows_path(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
    return {0, error_number(GetLastError())};
  }
  // The same mode for whatever exists; set_file_mode likewise accepts a mode and changes nothing.
  return {0666, 0};
}

int set_file_mode(FileHandle, FileMode) {
  return 0;
}

int rename_file(const std::string& from, const std::string& to) {
  // Replacing a file that exists, as a POSIX rename does.
  const std::wstring target = windows::windows_path(to);
  // Copying is not allowed for here, so a move to another volume fails, and error_number turns
  // that into EIO.
  if (MoveFileExW(windows::windows_path(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return 0;
  }
  // Saved first, because file_kind below makes a system call of its own.
  const int error = error_number(GetLastError());
  // Windows denies access where a directory stands; say so as POSIX does.
  if (error == EACCES && file_kind(to) == FileKind::directory) return EISDIR;
  return error;
}

int remove_file(const std::string& path) {
  return _wunlink(windows::windows_path(path).c_str()) == 0 ? 0 : errno;
}

}  // namespace quarvel::host
