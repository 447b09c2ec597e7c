// Which file of a scanned tree a path extraction writes lands on. Where the
// file system ignores case (Windows, a case-folding directory elsewhere),
// "Readme.TXT" opens the file the scan lists as "readme.txt": extraction's
// later entry overwrote the earlier one's file, and both paths name it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quarvel {

class TreeFileIndex {
 public:
  // `files`: the tree's regular files as the scan names them, relative to
  // the tree; they must outlive the index, which only views them.
  explicit TreeFileIndex(const std::vector<std::string>& files);

  bool lists(const std::string& file) const { return listed_.contains(file); }

  // Whether two paths relative to the tree open one file.
  using SameFile = std::function<bool(const std::string&, const std::string&)>;

  // The listed file `output` (relative to the tree) opens: itself when the
  // scan lists it, else the listed file of the same folded key that
  // `same_file` finds it opens; nothing when it opens none of them.
  std::optional<std::string> file_at(const std::string& output, const SameFile& same_file) const;

 private:
  const std::vector<std::string>& files_;
  std::unordered_set<std::string_view> listed_;
  // Indices into `files_` by a hash of their folded keys, made on the first
  // look-up that needs it: on a host that keeps case, a tree extraction
  // wrote never does.
  mutable std::optional<std::unordered_multimap<std::size_t, std::size_t>> folded_;
};

}  // namespace quarvel
