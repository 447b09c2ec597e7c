// Any file system made safe for the extraction pipeline's threads by doing
// one call at a time: the file system held in memory knows nothing of
// threads.
#pragma once

#include <mutex>
#include <optional>

#include "host/host.h"

namespace quarvel::testkit {

// Takes one mutex in each call, forwards the arguments unchanged to the wrapped file system and
// returns its result, which is built before the lock is released. Threads are kept apart only if
// they all go through the same wrapper. The lock covers single calls, not sequences, so another
// thread's call can fall between an open and the write after it. The mutex is not recursive, so
// nothing that `inner` runs during a call may call back into this wrapper.
class LockedFileSystem final : public FileSystem {
 public:
  explicit LockedFileSystem(FileSystem& inner) : inner_(inner) {}

  HostResult<FileHandle> open_for_reading(const std::string& path) override {
    const std::lock_guard lock(mutex_);
    return inner_.open_for_reading(path);
  }
  HostResult<FileHandle> open_for_writing(const std::string& path, FileMode mode) override {
    const std::lock_guard lock(mutex_);
    return inner_.open_for_writing(path, mode);
  }
  HostResult<FileHandle> create_new(const std::string& path, FileMode mode) override {
    const std::lock_guard lock(mutex_);
    return inner_.create_new(path, mode);
  }
  HostResult<FileStatus> status(FileHandle file) override {
    const std::lock_guard lock(mutex_);
    return inner_.status(file);
  }
  int truncate(FileHandle file) override {
    const std::lock_guard lock(mutex_);
    return inner_.truncate(file);
  }
  // The position travels with the call, so threads that share a handle need no separate seek that
  // another thread could disturb.
  HostResult<std::size_t> read_at(FileHandle file, std::uint64_t position,
                                  std::span<std::uint8_t> out) override {
    const std::lock_guard lock(mutex_);
    return inner_.read_at(file, position, out);
  }
  // No position is passed, so threads writing through one handle would be served in the order they
  // get the lock; a caller that needs a certain order must arrange it.
  HostResult<std::size_t> write_all(FileHandle file, std::span<const std::uint8_t> data) override {
    const std::lock_guard lock(mutex_);
    return inner_.write_all(file, data);
  }
  int close(FileHandle file) override {
    const std::lock_guard lock(mutex_);
    return inner_.close(file);
  }
  int make_directory(const std::string& path, FileMode mode) override {
    const std::lock_guard lock(mutex_);
    return inner_.make_directory(path, mode);
  }
  int remove(const std::string& path) override {
    const std::lock_guard lock(mutex_);
    return inner_.remove(path);
  }
  int remove_name(const std::string& path) override {
    const std::lock_guard lock(mutex_);
    return inner_.remove_name(path);
  }
  std::optional<std::uint64_t> free_space(const std::string& directory) override {
    const std::lock_guard lock(mutex_);
    return inner_.free_space(directory);
  }

 private:
  // Borrowed, not owned: the wrapped file system must outlive this object.
  FileSystem& inner_;
  std::mutex mutex_;
};

}  // namespace quarvel::testkit
