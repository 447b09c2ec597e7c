/*
 * Decides which output paths the user's patterns take and remembers which patterns ever matched.
 * Patterns, their original texts and their matched marks share one index. note() and may_select()
 * go through a cached reading of the path's directory, while selects() matches the whole path
 * afresh and changes nothing.
 */
#include "output/output_selection.h"

#include <algorithm>

#include "host/host.h"

namespace quarvel {

OutputSelection::OutputSelection(const std::vector<std::string>& patterns)
    : matched_(patterns.size(), 0) {
  // Where "\" separates directories in the paths a user types, it does in
  // patterns too.
  const bool backslash_separates = host::converts_cygwin_paths();
  for (const std::string& pattern : patterns) {
    // Paths are relative already: "./gfx/*" means "gfx/*".
    std::string_view relative = pattern;
    while (relative.starts_with("./") || (backslash_separates && relative.starts_with(".\\"))) {
      relative.remove_prefix(2);
    }
    patterns_.emplace_back(relative, backslash_separates);
    texts_.push_back(pattern);
  }
}

bool OutputSelection::selects(std::string_view host_path) const {
  if (patterns_.empty()) return true;
  return std::any_of(patterns_.begin(), patterns_.end(),
                     [&](const PathPattern& pattern) { return pattern.matches(host_path); });
}

PathPattern::Progress OutputSelection::progress_through(std::size_t i, std::string_view host_path) {
  const std::size_t slash = host_path.rfind('/');
  const std::string_view directory =
      host_path.substr(0, slash == std::string_view::npos ? 0 : slash + 1);
  // For `gfx/a.pic` the directory is `gfx/`, read once by every pattern and reused while it stays
  // the same. The empty test covers the first call, when a path without a directory would
  // otherwise equal the initial value.
  if (after_directory_.empty() || directory != noted_directory_) {
    noted_directory_ = directory;
    after_directory_.clear();
    for (const PathPattern& pattern : patterns_) {
      after_directory_.push_back(pattern.start());
      pattern.read(after_directory_.back(), directory);
    }
  }
  // A copy is advanced, so the cached state stays at the end of the directory.
  PathPattern::Progress progress = after_directory_[i];
  patterns_[i].read(progress, host_path.substr(directory.size()));
  return progress;
}

// True if a pattern takes `host_path` itself or could take `stem` continued with the given
// characters. No pattern is marked as matched.
bool OutputSelection::may_select(std::string_view host_path, std::string_view stem,
                                 std::string_view characters) {
  for (std::size_t i = 0; i < patterns_.size(); ++i) {
    if (patterns_[i].matched(progress_through(i, host_path)) ||
        patterns_[i].may_match_with(progress_through(i, stem), characters)) {
      return true;
    }
  }
  return patterns_.empty();
}

bool OutputSelection::note(std::string_view host_path) {
  if (patterns_.empty()) return true;
  bool selected = false;
  for (std::size_t i = 0; i < patterns_.size(); ++i) {
    if (!patterns_[i].matched(progress_through(i, host_path))) continue;
    matched_[i] = 1;
    selected = true;
  }
  return selected;
}

std::vector<std::string> OutputSelection::unmatched() const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < patterns_.size(); ++i) {
    if (!matched_[i]) out.push_back(texts_[i]);
  }
  return out;
}

}  // namespace quarvel
