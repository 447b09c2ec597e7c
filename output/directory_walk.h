// The directories along the entries' paths, made as the entries need them.
// Consecutive entries mostly share their directories, so the walk resumes
// where the previous entry's path and this one's part: an entry in the same
// directory as the one before costs a comparison of its path, and no lookup
// or request per level. What lies below the shared part is looked up in the
// cache of directories known to exist (one step per component) and made
// relative to a directory held open near it, and the entry's own directory
// is held open, so that its files are created by their names alone: the
// system does not walk a deep path again for every file.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "output/directory_cache.h"

namespace quarvel {

// A directory held open for as long as any entry (on any thread) needs it.
class OpenDirectory {
 public:
  OpenDirectory(FileSystem& files, DirectoryHandle handle, std::shared_ptr<std::atomic<int>> open)
      : files_(files), handle_(handle), open_(std::move(open)) {}
  ~OpenDirectory() {
    files_.close_directory(handle_);
    --*open_;
  }
  OpenDirectory(const OpenDirectory&) = delete;
  OpenDirectory& operator=(const OpenDirectory&) = delete;

  DirectoryHandle handle() const { return handle_; }

 private:
  FileSystem& files_;
  DirectoryHandle handle_;
  std::shared_ptr<std::atomic<int>> open_;
};

// Where an entry's files go: its directory held open and their names in it,
// or (no directory) their whole paths.
struct EntryDirectory {
  std::shared_ptr<const OpenDirectory> open;
  // Length of the directory's path with its final "/": a name inside it
  // begins there.
  std::size_t prefix_length = 0;
};

// Told of each directory about to be made (one not known to exist), before
// it is: whoever runs entries' work beside the walk (the pipeline) first
// lets the work that could stand in its way finish.
class DirectoryGuard {
 public:
  virtual void before_making(const std::string& directory) = 0;

 protected:
  ~DirectoryGuard() = default;
};

class DirectoryWalk {
 public:
  // At most `open_limit` directories are held open at once (0: none, and
  // every file is reached by its whole path).
  DirectoryWalk(FileSystem& files, std::size_t open_limit);

  // Makes the directories along `host_path` (in host form, "/" separated,
  // the file's name last); those that did not exist are added to `created`,
  // outermost first. Returns where the file's outputs are created. A
  // directory the host refuses to make (other than one that exists) stops
  // the run with "Could not create directory".
  EntryDirectory make(const std::string& host_path, std::vector<std::string>& created,
                      DirectoryGuard* guard);

  // How many directories the file system may hold open for a run when the
  // process may open `open_file_limit` files: none when descriptors are
  // scarce, so that every one of them goes to the outputs.
  static std::size_t open_limit_for(std::size_t open_file_limit);

 private:
  struct Level {
    std::size_t end;  // where the "/" after this level stands in the path
    DirectoryCache::Node node;
  };
  struct Held {
    std::size_t depth;  // levels of the directory held open
    std::shared_ptr<const OpenDirectory> open;
  };

  // The directory of `depth` levels of `path`, opened relative to the
  // deepest one held open above it; nothing past the limit or on failure.
  std::shared_ptr<const OpenDirectory> open(const std::string& path, std::size_t depth);
  // The base and relative path by which the first `length` bytes of `path`
  // (a prefix ending at a level's end) are reached.
  DirectoryHandle base_for(const std::string& path, std::size_t length,
                           std::string& relative) const;
  void hold(std::size_t depth, std::shared_ptr<const OpenDirectory> open);
  // Where the walk resumes is unknown (it stopped part-way).
  void forget();

  FileSystem& files_;
  std::size_t open_limit_;
  std::shared_ptr<std::atomic<int>> open_count_ = std::make_shared<std::atomic<int>>(0);
  DirectoryCache cache_;
  // The levels of the last path walked that are known to exist, in order;
  // `path_` holds its bytes up to and including the last level's "/".
  std::string path_;
  std::vector<Level> levels_;
  // Directories held open along those levels, shallowest first.
  std::vector<Held> held_;
};

}  // namespace quarvel
