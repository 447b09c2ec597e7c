// Which outputs a run extracts when the command line names patterns: those
// whose path (as the lister prints it, below the extraction directory)
// matches one of them. Without patterns every output is selected.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "names/path_pattern.h"

namespace quarvel {

class OutputSelection {
 public:
  OutputSelection() = default;
  explicit OutputSelection(const std::vector<std::string>& patterns);

  bool everything() const { return patterns_.empty(); }

  // Whether the output at `host_path` is extracted. Only reads: any thread.
  bool selects(std::string_view host_path) const;
  // The same, noting the patterns that matched; the deciding thread only.
  bool note(std::string_view host_path);

  // Whether some pattern matches `host_path`, or could match `stem`
  // followed by `characters` alone, noting nothing; the deciding thread
  // only.
  bool may_select(std::string_view host_path, std::string_view stem, std::string_view characters);

  // The patterns that matched no output noted so far, in command-line order.
  std::vector<std::string> unmatched() const;

 private:
  // Where pattern `i` stands after reading `host_path`.
  PathPattern::Progress progress_through(std::size_t i, std::string_view host_path);

  std::vector<PathPattern> patterns_;
  std::vector<std::string> texts_;  // as the user gave them
  std::vector<char> matched_;
  // Where each pattern stands after the directory of the path noted last:
  // the entries of a directory come one after another, and their long
  // shared part is read once.
  std::string noted_directory_;
  std::vector<PathPattern::Progress> after_directory_;
};

}  // namespace quarvel
