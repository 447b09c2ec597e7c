// The files and directories below a tree's root, each directory's items in
// byte order of their names.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"

namespace quarvel {

struct TreeDirectory {
  std::string name;                        // host name; empty for the root
  std::string path;                        // relative to the root, "" for the root, else "a/b"
  std::vector<std::string> files;          // host names of the regular files, in byte order
  std::vector<TreeDirectory> directories;  // in byte order of their names
};

// `root` joined with a path relative to it.
std::string tree_path(const std::string& root, const std::string& relative);

// Which file each regular file of a scanned tree was, by its path joined
// with the root (tree_path).
using ScannedIdentities = std::map<std::string, FileIdentity>;

// Scans the tree below `root`. Reports and stops the run when a directory
// cannot be read or holds something other than files and directories
// (a symbolic link among them: the tree is taken as it lies, never followed
// elsewhere). Fills `seen` where given.
TreeDirectory scan_tree(const std::string& root, ScannedIdentities* seen = nullptr);

// Every regular file below the directory, relative to the root, in the
// order of the scan.
std::vector<std::string> files_below(const TreeDirectory& directory);

// The directory with only the files named in `keep` (paths relative to the
// root), and only the subdirectories that still hold one.
TreeDirectory only_files(const TreeDirectory& directory, const std::set<std::string>& keep);

// The directory without the files named in `drop` (paths relative to the
// root), and without the subdirectories that held nothing else.
TreeDirectory without_files(const TreeDirectory& directory, const std::set<std::string>& drop);

// The entries that pack the directory: one per file, and a push and a pop
// marker per directory below it.
std::size_t entry_count_of(const TreeDirectory& directory);

}  // namespace quarvel
