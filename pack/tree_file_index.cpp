#include "pack/tree_file_index.h"

#include "names/folded_path.h"

namespace quarvel {
namespace {

std::size_t folded_hash(std::string_view path) {
  return std::hash<std::string>{}(folded_path_key(path));
}

}  // namespace

TreeFileIndex::TreeFileIndex(const std::vector<std::string>& files)
    : files_(files), listed_(files.begin(), files.end()) {}

std::optional<std::string> TreeFileIndex::file_at(const std::string& output,
                                                  const SameFile& same_file) const {
  if (listed_.contains(output)) return output;
  if (!folded_) {
    folded_.emplace();
    for (std::size_t i = 0; i < files_.size(); ++i) folded_->emplace(folded_hash(files_[i]), i);
  }
  // The key only narrows the search: whether the host takes two spellings
  // for one file is the host's to say.
  const auto [first, last] = folded_->equal_range(folded_hash(output));
  for (auto candidate = first; candidate != last; ++candidate) {
    const std::string& file = files_[candidate->second];
    if (same_file(output, file)) return file;
  }
  return std::nullopt;
}

}  // namespace quarvel
