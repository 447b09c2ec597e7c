// Closes a file handle when it goes out of scope, also when the run stops.
#pragma once

#include "host/host.h"

namespace quarvel {

class ScopedFile {
 public:
  ScopedFile(FileSystem& files, FileHandle handle) : files_(&files), handle_(handle) {}
  ~ScopedFile() {
    if (handle_ >= 0) files_->close(handle_);
  }
  ScopedFile(const ScopedFile&) = delete;
  ScopedFile& operator=(const ScopedFile&) = delete;

  FileHandle get() const { return handle_; }
  // Hands the handle over to the caller, who closes it.
  FileHandle release() {
    FileHandle handle = handle_;
    handle_ = -1;
    return handle;
  }
  // Closes now and reports the host's answer (0 or an error number).
  int close() {
    int error = files_->close(handle_);
    handle_ = -1;
    return error;
  }

 private:
  FileSystem* files_;
  FileHandle handle_;
};

}  // namespace quarvel
