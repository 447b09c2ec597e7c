// Which file of a scanned tree a path extraction writes lands on. Where the
// file system ignores case (Windows, a case-folding directory elsewhere),
// "Readme.TXT" opens the file the scan lists as "readme.txt": extraction's
// later entry overwrote the earlier one's file, and both paths name it.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quarvel {

class TreeFileIndex {
 public:
  // `files`: the tree's regular files as the scan names them, relative to
  // the tree.
  explicit TreeFileIndex(const std::vector<std::string>& files);

  bool lists(const std::string& file) const { return files_.contains(file); }

  // Whether two paths relative to the tree open one file.
  using SameFile = std::function<bool(const std::string&, const std::string&)>;

  // The listed file `output` (relative to the tree) opens: itself when the
  // scan lists it, else the listed file of the same folded key that
  // `same_file` finds it opens; nothing when it opens none of them.
  std::optional<std::string> file_at(const std::string& output, const SameFile& same_file) const;

 private:
  std::set<std::string> files_;
  // By folded key, made on the first look-up that needs it: on a host that
  // keeps case, a tree extraction wrote whole never does.
  mutable std::optional<std::multimap<std::string, std::string>> folded_;
};

}  // namespace quarvel
