#include "pack/tree_file_index.h"

#include "names/folded_path.h"

namespace quarvel {

TreeFileIndex::TreeFileIndex(const std::vector<std::string>& files)
    : files_(files.begin(), files.end()) {}

std::optional<std::string> TreeFileIndex::file_at(const std::string& output,
                                                  const SameFile& same_file) const {
  if (files_.contains(output)) return output;
  if (!folded_) {
    folded_.emplace();
    for (const std::string& file : files_) folded_->emplace(folded_path_key(file), file);
  }
  // The key only narrows the search: whether the host takes two spellings
  // for one file is the host's to say.
  const auto [first, last] = folded_->equal_range(folded_path_key(output));
  for (auto candidate = first; candidate != last; ++candidate) {
    if (same_file(output, candidate->second)) return candidate->second;
  }
  return std::nullopt;
}

}  // namespace quarvel
