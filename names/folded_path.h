// One key for every spelling of a path below a directory that a host which
// ignores case takes for the same place.
#pragma once

#include <string>
#include <string_view>

namespace quarvel {

// `host_path` ("/"-separated, relative) without its empty and "." components
// ("a//b" and "./a/./b" are "a/b"), case folded as text/case_folding.h folds
// names. Two paths such a host opens as one file have the same key; folding
// more than a host does only makes more paths share one.
std::string folded_path_key(std::string_view host_path);

}  // namespace quarvel
