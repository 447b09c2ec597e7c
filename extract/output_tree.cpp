#include "extract/output_tree.h"

#include "support/host_names.h"
#include "support/make_path.h"

namespace quarvel {

void OutputTree::make_path(std::string_view archive_path) {
  const std::vector<std::size_t> prefixes = directory_prefix_lengths(archive_path);
  if (prefixes.empty()) return;
  // Names map component by component and separators stay single "/" bytes, so
  // the host form of each directory is a prefix of the host form of the path.
  const std::string host = archive_path_to_host(archive_path.substr(0, prefixes.back() + 1));
  // Walk down through the directories known to exist, then make the rest
  // outermost first. Every step looks at its own component only, so an
  // entry costs its path's length plus one request per new directory.
  DirectoryCache::Node node = DirectoryCache::kRoot;
  bool known = true;
  bool made = true;
  std::size_t start = 0;
  for (std::size_t i = 0; i < host.size(); ++i) {
    if (host[i] != '/') continue;
    const std::string_view component(host.data() + start, i - start);
    start = i + 1;
    // An empty or "." component names the directory it stands in ("a//b" and
    // "a/./b" are "a/b"): asking for it again could only answer "exists", and
    // a path of many separators would cost a request per separator, each as
    // long as the path.
    if (component.empty() || component == ".") continue;
    if (known && directories_.find(node, component, node)) continue;
    known = false;
    const int error = files_.make_directory(host.substr(0, i));
    // A file standing where a directory must go also answers "exists"; the
    // open of the file below it then fails and says so, so remembering it
    // changes nothing. Below a directory that could not be made nothing is
    // remembered, but every level is still asked for.
    if (made && (error == 0 || error == host::error_exists())) {
      node = directories_.add(node, component);
    } else {
      made = false;
    }
  }
}

void OutputTree::write_file(std::string_view archive_name, std::initializer_list<Bytes> pieces) {
  write_whole_file(files_, archive_path_to_host(archive_name), pieces);
}

std::string OutputTree::display_name(std::string_view archive_name) const {
  return archive_path_to_host(archive_name);
}

}  // namespace quarvel
