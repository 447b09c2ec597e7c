// The calls behind a host file system's walks of a tree and its renames, one
// source file per platform; the rest of the program reaches them through its
// FileSystem.
#pragma once

#include <string>
#include <vector>

#include "host/host.h"

namespace quarvel::host {

FileKind file_kind(const std::string& path);
// Which file or directory a path names (links followed).
HostResult<FileIdentity> path_identity(const std::string& path);
HostResult<std::vector<DirectoryItem>> list_directory(const std::string& path);
HostResult<FileMode> file_mode(const std::string& path);
int set_file_mode(FileHandle file, FileMode mode);
int rename_file(const std::string& from, const std::string& to);

// The part of both hosts' file systems that hands straight to these calls.
class DirectoryCallsFileSystem : public FileSystem {
 public:
  FileKind file_kind(const std::string& path) override { return host::file_kind(path); }
  HostResult<std::vector<DirectoryItem>> list_directory(const std::string& path) override {
    return host::list_directory(path);
  }
  HostResult<FileMode> file_mode(const std::string& path) override { return host::file_mode(path); }
  int set_file_mode(FileHandle file, FileMode mode) override {
    return host::set_file_mode(file, mode);
  }
  int rename(const std::string& from, const std::string& to) override {
    return host::rename_file(from, to);
  }
};

}  // namespace quarvel::host
