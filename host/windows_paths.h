// Inside the Windows host layer only: UTF-8 paths as the file system takes
// them.
#pragma once

#include <windows.h>
//
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cwchar>
#include <string>
#include <string_view>

#include "host/host.h"

namespace quarvel::windows {

inline std::wstring utf8_to_wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

inline std::string wide_to_utf8(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
  narrow.pop_back();  // the terminator
  return narrow;
}

// The run-time's permission flags for a POSIX-style mode: a file is readable
// whatever the mode, and writable when its owner may write.
inline int permission_flags(unsigned mode) {
  return (mode & 0200) != 0 ? _S_IREAD | _S_IWRITE : _S_IREAD;
}

// The C run-time's error number for a Windows error of a file call.
inline int error_number(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

// The volume's serial number and the file's index on it: what tells one
// file from another.
inline FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& information) {
  return {information.dwVolumeSerialNumber,
          (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

// Paths from this length on fail in the classic calls (a directory name may
// not come closer than 12 characters to 260, room for an 8.3 file name).
constexpr std::size_t kClassicPathLimit = MAX_PATH - 12;

inline bool has_prefix(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

// The full path the system resolves `path` to against the working
// directory, or nothing when it cannot.
inline std::wstring full_path(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return {};
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return {};
  full.resize(length);
  return full;
}

// The name a path is opened under: as given while its full form is short, the
// \\?\ form of the full path past the classic limit, which the file system
// takes up to 32767 characters long. That form is not normalised any more,
// so it is made from the full path, whose "/", "." and empty components the
// system has already resolved.
inline std::wstring windows_path(const std::string& path) {
  std::wstring wide = utf8_to_wide(path);
  if (wide.empty() || has_prefix(wide, L"\\\\?\\") || has_prefix(wide, L"\\\\.\\")) return wide;
  const std::wstring full = full_path(wide);
  if (full.size() < kClassicPathLimit) return wide;
  if (has_prefix(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace quarvel::windows
