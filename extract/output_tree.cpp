#include "extract/output_tree.h"

#include <vector>

#include "support/host_names.h"
#include "support/make_path.h"

namespace quarvel {

void OutputTree::make_path(std::string_view archive_path) {
  const std::vector<std::size_t> prefixes = directory_prefix_lengths(archive_path);
  if (prefixes.empty()) return;
  // Names map component by component and separators stay single "/" bytes, so
  // the host form of each directory is a prefix of the host form of the path.
  const std::string host = archive_path_to_host(archive_path.substr(0, prefixes.back() + 1));
  std::vector<std::size_t> host_prefixes;
  for (std::size_t i = 0; i < host.size(); ++i) {
    if (host[i] == '/' && i > 0) host_prefixes.push_back(i);
  }
  // Walk up from the deepest directory to the first one known to exist, then
  // make the rest outermost first.
  std::size_t known = host_prefixes.size();
  while (known > 0 && !made_directories_.contains(host.substr(0, host_prefixes[known - 1]))) {
    --known;
  }
  for (std::size_t i = known; i < host_prefixes.size(); ++i) {
    std::string directory = host.substr(0, host_prefixes[i]);
    int error = files_.make_directory(directory);
    // A file standing where a directory must go also answers "exists"; the
    // open of the file below it then fails and says so, so remembering it
    // changes nothing.
    if (error == 0 || error == host::error_exists()) made_directories_.insert(std::move(directory));
  }
}

void OutputTree::write_file(std::string_view archive_name, std::initializer_list<Bytes> pieces) {
  write_whole_file(files_, archive_path_to_host(archive_name), pieces);
}

std::string OutputTree::display_name(std::string_view archive_name) const {
  return archive_path_to_host(archive_name);
}

}  // namespace quarvel
