#include "names/folded_path.h"

#include <algorithm>

#include "text/case_folding.h"

namespace quarvel {

std::string folded_path_key(std::string_view host_path) {
  std::string path;
  path.reserve(host_path.size());
  std::size_t start = 0;
  while (start <= host_path.size()) {
    const std::size_t slash = std::min(host_path.find('/', start), host_path.size());
    const std::string_view component = host_path.substr(start, slash - start);
    start = slash + 1;
    if (component.empty() || component == ".") continue;
    if (!path.empty()) path += '/';
    path += component;
  }
  return fold_case(path);
}

}  // namespace quarvel
