// Windows implementation of the host layer: the C run-time's low-level file
// calls in their wide-character forms. Paths arrive as UTF-8 and reach the
// file system as UTF-16, whatever the system's code page is.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
//
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/directory_calls.h"
#include "host/host.h"
#include "host/windows_paths.h"

namespace quarvel {
namespace {

using windows::wide_to_utf8;
using windows::windows_path;

DWORD attributes_of(const std::wstring& path) {
  return GetFileAttributesW(path.c_str());
}

bool is_directory(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Windows answers "no such file" where a file stands in place of a directory
// along the path, and "access denied" for a directory opened as a file; the
// messages name the cause as a POSIX host does. Only looked at after a
// failure, so a successful open costs nothing.
int refined_open_error(int error, const std::string& path) {
  if (error == EACCES && is_directory(attributes_of(windows_path(path)))) return EISDIR;
  if (error == ENOENT) {
    for (std::size_t i = 1; i < path.size(); ++i) {
      if (path[i] != '/' && path[i] != '\\') continue;
      const DWORD attributes = attributes_of(windows_path(path.substr(0, i)));
      if (attributes == INVALID_FILE_ATTRIBUTES) break;
      if (!is_directory(attributes)) return ENOTDIR;
    }
  }
  return error;
}

int read_error_number(DWORD error) {
  switch (error) {
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_ACCESS_DENIED:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
      return ENOMEM;
    default:
      return EIO;
  }
}

// _O_NOINHERIT: a process started later does not keep the file open.
constexpr int kReadFlags = _O_RDONLY | _O_BINARY | _O_NOINHERIT;
// No _O_TRUNC: an existing file is looked at before it is cut.
constexpr int kWriteFlags = _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT;

// One _read or _write moves at most INT_MAX bytes.
constexpr std::size_t kLargestTransfer = std::size_t{1} << 30;

class WindowsFileSystem final : public host::DirectoryCallsFileSystem {
 public:
  HostResult<FileHandle> open_for_reading(const std::string& path) override {
    const int fd = _wopen(windows_path(path).c_str(), kReadFlags);
    if (fd < 0) return {-1, refined_open_error(errno, path)};
    return {fd, 0};
  }

  // The name itself, a reparse point included, is opened; a reparse point
  // (a symbolic link or a junction) is then refused as a link.
  HostResult<FileHandle> open_in_place(const std::string& path) override {
    const HANDLE handle =
        CreateFileW(windows_path(path).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      return {-1, refined_open_error(windows::error_number(GetLastError()), path)};
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) {
      const DWORD error = GetLastError();
      CloseHandle(handle);
      return {-1, read_error_number(error)};
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      CloseHandle(handle);
      return {-1, ELOOP};
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), kReadFlags);
    if (fd < 0) {
      CloseHandle(handle);
      return {-1, EMFILE};
    }
    return {fd, 0};
  }

  HostResult<FileHandle> open_for_writing(const std::string& path, FileMode mode) override {
    const int fd = _wopen(windows_path(path).c_str(), kWriteFlags, windows::permission_flags(mode));
    if (fd < 0) return {-1, refined_open_error(errno, path)};
    return {fd, 0};
  }

  HostResult<FileHandle> create_new(const std::string& path, FileMode mode) override {
    const int fd =
        _wopen(windows_path(path).c_str(), kWriteFlags | _O_EXCL, windows::permission_flags(mode));
    if (fd < 0) return {-1, refined_open_error(errno, path)};
    return {fd, 0};
  }

  HostResult<FileStatus> status(FileHandle file) override {
    struct _stat64 status {};
    if (_fstat64(file, &status) != 0) return {{}, errno};
    FileStatus result;
    result.length = static_cast<std::uint64_t>(status.st_size);
    result.regular = (status.st_mode & _S_IFMT) == _S_IFREG;
    // The volume's serial number and the file's index on it: what the
    // run-time's own st_dev and st_ino leave out.
    BY_HANDLE_FILE_INFORMATION information{};
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file));
    if (handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &information)) {
      result.identity = windows::identity_of(information);
    } else if (result.regular) {
      return {{}, EIO};
    }
    return {result, 0};
  }

  int truncate(FileHandle file) override { return _chsize_s(file, 0) == 0 ? 0 : errno; }

  // ReadFile at an offset of its own: the workers share the archive's
  // handle, and a seek followed by a read would let one move another's
  // position between the two.
  HostResult<std::size_t> read_at(FileHandle file, std::uint64_t position,
                                  std::span<std::uint8_t> out) override {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file));
    if (handle == INVALID_HANDLE_VALUE) return {0, EBADF};
    std::size_t done = 0;
    while (done < out.size()) {
      const auto chunk = static_cast<DWORD>(std::min(out.size() - done, kLargestTransfer));
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(position);
      at.OffsetHigh = static_cast<DWORD>(position >> 32);
      DWORD got = 0;
      if (!ReadFile(handle, out.data() + done, chunk, &got, &at)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF) break;
        return {done, read_error_number(error)};
      }
      if (got == 0) break;
      done += got;
      position += got;
    }
    return {done, 0};
  }

  HostResult<std::size_t> write_all(FileHandle file, std::span<const std::uint8_t> data) override {
    std::size_t done = 0;
    while (done < data.size()) {
      const auto chunk = static_cast<unsigned>(std::min(data.size() - done, kLargestTransfer));
      const int put = _write(file, data.data() + done, chunk);
      if (put < 0) return {done, errno};
      if (put == 0) return {done, ENOSPC};
      done += static_cast<std::size_t>(put);
    }
    return {done, 0};
  }

  int close(FileHandle file) override { return _close(file) == 0 ? 0 : errno; }

  // A Windows directory has no permission bits to give.
  int make_directory(const std::string& path, FileMode) override {
    return _wmkdir(windows_path(path).c_str()) == 0 ? 0 : errno;
  }

  // A file, or a directory that is empty, as the C library's remove does on
  // a POSIX host.
  int remove(const std::string& path) override {
    const std::wstring name = windows_path(path);
    if (is_directory(attributes_of(name))) return _wrmdir(name.c_str()) == 0 ? 0 : errno;
    return _wunlink(name.c_str()) == 0 ? 0 : errno;
  }

  // Opened with backup semantics, which reach directories too.
  HostResult<FileIdentity> identity_of(const std::string& path) override {
    return host::path_identity(path);
  }

  int remove_name(const std::string& path) override {
    const std::wstring name = windows_path(path);
    if (_wunlink(name.c_str()) == 0) return 0;
    return errno == EACCES && is_directory(attributes_of(name)) ? EISDIR : errno;
  }

  std::optional<std::uint64_t> free_space(const std::string& directory) override {
    // The call wants a directory named with its trailing separator.
    std::wstring name = windows_path(directory);
    if (!name.empty() && name.back() != L'\\') name += L'\\';
    ULARGE_INTEGER available{};
    if (GetDiskFreeSpaceExW(name.c_str(), &available, nullptr, nullptr) == 0) return std::nullopt;
    return available.QuadPart;
  }
};

// The standard streams carry the program's bytes as they are, without the
// run-time's line-end translation: what it prints is what a POSIX host
// prints.
[[maybe_unused]] const bool untranslated_standard_streams = [] {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return true;
}();

}  // namespace

namespace host {

FileSystem& file_system() {
  static WindowsFileSystem instance;
  return instance;
}

std::size_t open_file_limit() {
  // The run-time's own table of descriptors.
  return static_cast<std::size_t>(_getmaxstdio());
}

int change_directory(const std::string& path) {
  const std::wstring name = windows_path(path);
  if (_wchdir(name.c_str()) == 0) return 0;
  const int error = errno;
  // The run-time says "Invalid argument" for a file; say what POSIX says.
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return ENOTDIR;
  }
  return error;
}

unsigned available_cores() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    unsigned count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
  SYSTEM_INFO information{};
  GetSystemInfo(&information);
  return information.dwNumberOfProcessors > 0 ? information.dwNumberOfProcessors : 1;
}

bool error_stream_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

int error_stream_columns() {
  CONSOLE_SCREEN_BUFFER_INFO console{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &console)) return 0;
  return console.srWindow.Right - console.srWindow.Left + 1;
}

std::uint64_t steady_nanoseconds() {
  LARGE_INTEGER count{};
  LARGE_INTEGER frequency{};
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  const auto ticks = static_cast<std::uint64_t>(count.QuadPart);
  const auto per_second = static_cast<std::uint64_t>(frequency.QuadPart);
  // In two parts, so that a long uptime does not overflow the product.
  return ticks / per_second * 1'000'000'000u + ticks % per_second * 1'000'000'000u / per_second;
}

bool converts_cygwin_paths() {
  return true;
}
NameRules name_rules() {
  return NameRules::windows;
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  // The run-time's narrow argv went through the system's code page and lost
  // every character outside it; the wide command line has them all.
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(wide_to_utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace host
}  // namespace quarvel
