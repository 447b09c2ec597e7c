// The packer's own archives found inside the tree it packs: OUTPUT, the
// temporary files it is written under, and ORIGINAL. Each is left out with
// one line, or every run would pack the previous result into the next.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "host/host.h"
#include "pack/tree_scan.h"

namespace quarvel {

struct OwnArchives {
  std::string output;                   // host paths, as the user named them
  std::optional<std::string> original;  // with --like
};

// The files of `tree` (below `root`) that are one of `archives` or a
// temporary of OUTPUT, by path relative to the root, with the phrase why
// each is left out. Files are told apart by identity (links and other
// spellings of a path included); temporaries by name beside OUTPUT.
std::map<std::string, std::string> own_archives_in_tree(FileSystem& files, const std::string& root,
                                                        const TreeDirectory& tree,
                                                        const OwnArchives& archives);

// Prints the line for each file `own_archives_in_tree` found.
void report_left_out(const std::string& root, const std::map<std::string, std::string>& own);

}  // namespace quarvel
