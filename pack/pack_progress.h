// The progress line of a pack: files of the tree read of their total, the
// bytes read, the file being read. It shows only while a pack runs with
// standard error on a terminal; the readers of tree files tell it what they
// read, and with no pack running that costs them one test of a pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "report/progress_meter.h"

namespace quarvel {

class PackProgress {
 public:
  // For the pack about to read `total` files; the line is erased when it ends.
  explicit PackProgress(std::size_t total);
  ~PackProgress();
  PackProgress(const PackProgress&) = delete;
  PackProgress& operator=(const PackProgress&) = delete;

  // `bytes` more of the tree file `path` were read, `done` of its `size`.
  static void read(const std::string& path, std::uint64_t bytes, std::uint64_t done,
                   std::uint64_t size);
  // The tree file `path` has been read: counted once, however often a
  // pack reads it (compared first, then copied, say).
  static void file_read(const std::string& path);

 private:
  std::unique_ptr<ProgressMeter> meter_;
  std::size_t total_;
  std::uint64_t bytes_ = 0;
  std::set<std::string> counted_;
};

}  // namespace quarvel
