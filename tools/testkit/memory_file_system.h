// A file system held in memory, for tests and fuzzing: whole extraction runs
// without touching a disk, with the machine's faults (a full disk, a failing
// read, an archive that shrinks under the reader, a directory that may not be
// written) made on demand, and with a record of every attempt to reach a path
// outside its root.
//
// It behaves like a POSIX file system below one working directory: "a//b" and
// "./a" name what "a/b" and "a" name, a file standing where a directory must go
// answers "not a directory", a component longer than 255 bytes or a path of
// 4096 bytes or more is "too long", and an open handle keeps reading a file
// that was cut short or removed (it sees the shorter length, or the old bytes).
// A path that is absolute or has a ".." component is refused with "permission
// denied" and recorded as a violation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/host.h"

namespace quarvel {

class MemoryFileSystem final : public FileSystem {
 public:
  using ByteVector = std::vector<std::uint8_t>;

  struct Counters {
    std::uint64_t path_bytes = 0;  // bytes of every path handed to a call
    std::uint64_t make_directory_calls = 0;
    std::uint64_t reads = 0;
    std::uint64_t bytes_read = 0;
    std::uint64_t bytes_written = 0;
    // Reads that got fewer bytes than asked for: the end of the file came
    // first.
    std::uint64_t short_reads = 0;
    // Calls the file system refused: the caller must not have gone on as if
    // they had worked.
    std::uint64_t failed_creates = 0;
    std::uint64_t failed_reads = 0;
    std::uint64_t failed_writes = 0;
  };

  // Called before every read with the path the handle was opened with and the
  // number of reads before this one; it may change the tree (cut the file
  // short, say). A non-zero result fails the read with that error number.
  using ReadHook = std::function<int(const std::string& path, std::uint64_t earlier_reads)>;
  // Called before every open for writing with the number of earlier ones; a
  // non-zero result refuses the open with that error number.
  using CreateHook = std::function<int(const std::string& path, std::uint64_t earlier_creates)>;

  MemoryFileSystem();
  ~MemoryFileSystem() override;
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  // Setting up: the directories along the path are made as needed. Both
  // return false for a path the file system refuses.
  bool add_file(std::string_view path, ByteVector bytes);
  bool add_directory(std::string_view path);
  // A second name for an existing file, as a hard link (or a symbolic link,
  // which an open follows) gives it: both names reach the same bytes.
  bool add_link(std::string_view path, std::string_view existing);
  // Cuts or extends a file in place (a cut file's open handles see the new
  // length); removes a file (its open handles keep its bytes).
  bool resize_file(std::string_view path, std::uint64_t length);
  bool remove_file(std::string_view path);
  // New entries in a read-only directory are refused; existing files in it
  // may still be rewritten.
  bool set_read_only(std::string_view directory, bool read_only);
  // Writes beyond this many further bytes fail with "no space left": the
  // bytes that still fit are written, as a disk that fills up does. Once set,
  // free_space tells it, and a file cut or removed (its last name, no handle
  // open) gives its bytes back.
  void set_free_space(std::uint64_t bytes) { free_space_ = bytes; }
  void set_read_hook(ReadHook hook) { read_hook_ = std::move(hook); }
  void set_create_hook(CreateHook hook) { create_hook_ = std::move(hook); }

  // Looking at the result.
  const ByteVector* find_file(std::string_view path) const;
  bool is_directory(std::string_view path) const;
  // Every file (path, contents) and every directory (path with a trailing
  // "/", no contents), and the same paths one per line: the form in which
  // tests compare trees.
  std::map<std::string, ByteVector> tree() const;
  std::string listing() const;
  const std::vector<std::string>& violations() const { return violations_; }
  const Counters& counters() const { return counters_; }
  std::size_t open_handle_count() const { return handles_.size(); }

  // FileSystem
  HostResult<FileHandle> open_for_reading(const std::string& path) override;
  // The in-memory files keep no mode.
  HostResult<FileHandle> open_for_writing(const std::string& path, FileMode mode) override;
  HostResult<FileHandle> create_new(const std::string& path, FileMode mode) override;
  HostResult<FileStatus> status(FileHandle file) override;
  int truncate(FileHandle file) override;
  HostResult<std::size_t> read_at(FileHandle file, std::uint64_t position,
                                  std::span<std::uint8_t> out) override;
  HostResult<std::size_t> write_all(FileHandle file, std::span<const std::uint8_t> data) override;
  int close(FileHandle file) override;
  int make_directory(const std::string& path, FileMode mode) override;
  int remove(const std::string& path) override;
  int remove_name(const std::string& path) override;

  std::optional<std::uint64_t> free_space(const std::string& directory) override;

 private:
  struct Node;
  struct OpenFile {
    std::shared_ptr<Node> node;
    std::string path;
    bool writing = false;
    std::uint64_t position = 0;
  };
  // A path taken apart: the directory that holds its last component, and
  // that component (empty for the root itself).
  struct Place {
    int error = 0;
    bool escapes = false;  // absolute, or a ".." component
    Node* parent = nullptr;
    std::string name;
    bool trailing_separator = false;
  };

  Place locate(std::string_view path) const;
  // The same for a call of the FileSystem interface, which is counted and
  // whose escapes are recorded.
  Place locate_for_call(const std::string& path);
  Node* find_node(std::string_view path) const;
  std::shared_ptr<Node> new_node(bool directory);
  void give_back_space(std::uint64_t bytes);

  static constexpr std::uint64_t kDevice = 1;
  std::uint64_t next_serial_ = 1;
  std::shared_ptr<Node> root_;
  std::unordered_map<FileHandle, OpenFile> handles_;
  FileHandle next_handle_ = 3;
  std::uint64_t free_space_ = UINT64_MAX;
  std::uint64_t creates_ = 0;
  ReadHook read_hook_;
  CreateHook create_hook_;
  std::vector<std::string> violations_;
  Counters counters_;
};

}  // namespace quarvel
