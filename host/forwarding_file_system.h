// A file system that hands every call to another one: the base of those
// that change a few calls of it and pass the rest through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "host/host.h"

namespace quarvel {

// Arguments, results and error numbers pass through unchanged, and the only state is the reference
// to the wrapped file system. File and directory handles are therefore the wrapped system's own
// numbers and mean something only to it. Once a call has been handed on, whatever it calls in turn
// runs on the wrapped object, so a derived class's overrides are not consulted there.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  HostResult<FileHandle> open_for_reading(const std::string& path) override {
    return inner_.open_for_reading(path);
  }
  // The base class would fall back to open_for_reading, which may follow a link; forwarding keeps
  // the wrapped system's refusal. An override of open_for_reading alone does not affect this call.
  HostResult<FileHandle> open_in_place(const std::string& path) override {
    return inner_.open_in_place(path);
  }
  HostResult<FileHandle> open_for_writing(const std::string& path, FileMode mode) override {
    return inner_.open_for_writing(path, mode);
  }
  HostResult<FileHandle> create_new(const std::string& path, FileMode mode) override {
    return inner_.create_new(path, mode);
  }
  HostResult<FileStatus> status(FileHandle file) override { return inner_.status(file); }
  int truncate(FileHandle file) override { return inner_.truncate(file); }
  HostResult<std::size_t> read_at(FileHandle file, std::uint64_t position,
                                  std::span<std::uint8_t> out) override {
    return inner_.read_at(file, position, out);
  }
  HostResult<std::size_t> write_all(FileHandle file, std::span<const std::uint8_t> data) override {
    return inner_.write_all(file, data);
  }
  int close(FileHandle file) override { return inner_.close(file); }
  int make_directory(const std::string& path, FileMode mode) override {
    return inner_.make_directory(path, mode);
  }
  int remove(const std::string& path) override { return inner_.remove(path); }
  int remove_name(const std::string& path) override { return inner_.remove_name(path); }
  HostResult<FileIdentity> identity_of(const std::string& path) override {
    return inner_.identity_of(path);
  }
  std::uint64_t room_held_by(const std::string& path) override { return inner_.room_held_by(path); }
  // Without this override the base would answer kNoDirectory, and callers would quietly go back to
  // whole paths.
  DirectoryHandle open_directory(DirectoryHandle base, const std::string& path) override {
    return inner_.open_directory(base, path);
  }
  void close_directory(DirectoryHandle directory) override { inner_.close_directory(directory); }
  // With kNoDirectory as base, the wrapped system may use its own make_directory, so a class that
  // changes make_directory must change this one too.
  int make_directory_in(DirectoryHandle base, const std::string& path, FileMode mode) override {
    return inner_.make_directory_in(base, path, mode);
  }
  HostResult<FileHandle> create_new_in(DirectoryHandle base, const std::string& path,
                                       FileMode mode) override {
    return inner_.create_new_in(base, path, mode);
  }
  std::optional<std::uint64_t> free_space(const std::string& directory) override {
    return inner_.free_space(directory);
  }

 protected:
  FileSystem& inner() { return inner_; }

 private:
  // Not owned: the wrapped file system must outlive this object.
  FileSystem& inner_;
};

}  // namespace quarvel
