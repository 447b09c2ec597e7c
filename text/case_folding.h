// Names as a host that ignores case compares them. Windows takes two names for
// one file when their UTF-16 code units match after its upcase table; other
// case-insensitive file systems (vfat, exFAT, a case-folding ext4 directory
// on Linux) compare by Unicode's case folding. The key made here is the same
// for two names whenever either rule makes them one.
#pragma once

#include <string>
#include <string_view>

namespace quarvel {

// `name` (UTF-8) with every character that has other cases replaced by the
// one that stands for them all (tools/generate_case_fold_table.py). Bytes that
// are no UTF-8, and characters beyond the Basic Multilingual Plane (which
// neither rule folds), stay as they are.
std::string fold_case(std::string_view name);

}  // namespace quarvel
