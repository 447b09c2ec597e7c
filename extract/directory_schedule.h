// Which waiting batch of entries a free worker takes. Workers that create
// files in one directory wait on each other in the kernel (a directory takes
// one new name at a time), so a free worker takes the first waiting batch
// none of whose directories another worker is creating files in, and others
// take other directories. When every waiting batch has such a directory (one
// huge directory, or a few) it takes the first waiting batch all the same:
// waiting would leave a core idle.
//
// Only the order in which batches start changes: batches in flight never
// share an output key (extract/PIPELINE.md), so any order gives the same
// tree.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quarvel {

class DirectorySchedule {
 public:
  // Directories are told apart by a hash of their host path: a collision
  // only makes two directories share a worker's turn.
  using Directory = std::size_t;

  // The directory an output path lies in (its bytes before the last "/").
  static std::string_view directory_of(std::string_view host_path);
  static Directory identify(std::string_view directory);

  // Whether a batch of `entries` entries, the last of them in
  // `last_directory`, ends before an entry in `next_directory`: a batch
  // keeps to one directory, unless its directories hold only a few entries
  // each (a batch per directory would then cost a wake-up per file).
  static bool ends_batch(std::size_t entries, std::string_view last_directory,
                         std::string_view next_directory);

  // The position in `waiting` (each batch given as its directories) of the
  // batch the next free worker takes. `waiting` is not empty.
  template <typename Batches, typename DirectoriesOf>
  std::size_t pick(const Batches& waiting, DirectoriesOf directories_of) const {
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      if (!busy(directories_of(waiting[i]))) return i;
    }
    return 0;
  }

  // A worker begins or ends creating files in these directories.
  void begin(const std::vector<Directory>& directories);
  void end(const std::vector<Directory>& directories);

 private:
  bool busy(const std::vector<Directory>& directories) const;

  std::unordered_map<Directory, std::size_t> busy_;
};

}  // namespace quarvel
