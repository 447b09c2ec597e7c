/*
 * Builds the whole tree in memory by recursion, then answers questions about it without going back
 * to the host. Each TreeDirectory carries its path relative to the root, and the filters compare
 * those relative paths, not host paths; tree_path adds the root for messages, host calls and the
 * keys of seen. The filters return new trees and leave their argument as it was.
 */
#include "pack/tree_scan.h"

#include <algorithm>

#include "base/run_status.h"
#include "pack/refusal.h"
#include "report/host_errors.h"
#include "report/messages.h"

namespace quarvel {
namespace {

std::string join(const std::string& base, const std::string& name) {
  return base.empty() ? name : base + "/" + name;
}

// Expects directory.path to be set and its two lists empty; the caller's object is filled in
// place.
void scan_into(const std::string& root, TreeDirectory& directory, ScannedIdentities* seen) {
  const std::string path = tree_path(root, directory.path);
  HostResult<std::vector<host::DirectoryItem>> items = host::list_directory(path);
  if (!items.ok()) {
    stop_on_host_error(FileAction::read, path, items.error);
  }
  for (const host::DirectoryItem& item : items.value) {
    // An item that could not be examined is reported with the host's own error. A missing item
    // without an error falls to the default case below and is refused there.
    if (item.kind == host::FileKind::missing && item.error != 0) {
      stop_on_host_error(FileAction::read, tree_path(root, join(directory.path, item.name)),
                         item.error);
    }
    switch (item.kind) {
      case host::FileKind::regular:
        directory.files.push_back(item.name);
        if (seen != nullptr) {
          (*seen)[tree_path(root, join(directory.path, item.name))] = item.identity;
        }
        break;
      case host::FileKind::directory:
        directory.directories.push_back({item.name, join(directory.path, item.name), {}, {}});
        break;
      default: {
        const std::string shown = tree_path(root, join(directory.path, item.name));
        refuse(shown, "not a regular file or directory");
      }
    }
  }
  // The host may list items in any order; sorting makes the archive's order depend on the names
  // alone. std::string compares bytes as unsigned, so names starting at 0x80 or above come after
  // ASCII ones.
  std::sort(directory.files.begin(), directory.files.end());
  std::sort(directory.directories.begin(), directory.directories.end(),
            [](const TreeDirectory& a, const TreeDirectory& b) { return a.name < b.name; });
  // Runs after the loop and the sort, because growing or sorting the vector would move the
  // children while they are being filled.
  for (TreeDirectory& child : directory.directories) scan_into(root, child, seen);
}

// A directory's own files come before those of its subdirectories: file "z" and directory "a"
// holding "x" give "z", then "a/x".
void collect(const TreeDirectory& directory, std::vector<std::string>& out) {
  for (const std::string& file : directory.files) out.push_back(join(directory.path, file));
  for (const TreeDirectory& child : directory.directories) collect(child, out);
}

}  // namespace

std::string tree_path(const std::string& root, const std::string& relative) {
  if (relative.empty()) return root;
  if (!root.empty() && root.back() == '/') return root + relative;
  return root + "/" + relative;
}

TreeDirectory scan_tree(const std::string& root, ScannedIdentities* seen) {
  TreeDirectory top;
  scan_into(root, top, seen);
  return top;
}

std::vector<std::string> files_below(const TreeDirectory& directory) {
  std::vector<std::string> out;
  collect(directory, out);
  return out;
}

TreeDirectory without_files(const TreeDirectory& directory, const std::set<std::string>& drop) {
  TreeDirectory kept{directory.name, directory.path, {}, {}};
  for (const std::string& file : directory.files) {
    if (!drop.contains(join(directory.path, file))) kept.files.push_back(file);
  }
  for (const TreeDirectory& child : directory.directories) {
    TreeDirectory pruned = without_files(child, drop);
    // A subdirectory goes only if dropping files emptied it. One that had no files from the start
    // stays, so empty directories still reach the archive.
    const bool emptied = files_below(pruned).empty() && !files_below(child).empty();
    if (!emptied) kept.directories.push_back(std::move(pruned));
  }
  return kept;
}

// Two files beside a subdirectory of three files make 2 + 2 + 3 = 7; the directory itself adds no
// markers for its own level.
std::size_t entry_count_of(const TreeDirectory& directory) {
  std::size_t count = directory.files.size();
  for (const TreeDirectory& child : directory.directories) count += 2 + entry_count_of(child);
  return count;
}

TreeDirectory only_files(const TreeDirectory& directory, const std::set<std::string>& keep) {
  TreeDirectory kept{directory.name, directory.path, {}, {}};
  for (const std::string& file : directory.files) {
    if (keep.contains(join(directory.path, file))) kept.files.push_back(file);
  }
  for (const TreeDirectory& child : directory.directories) {
    // Here a subdirectory without files goes even if it was empty before, unlike in without_files.
    TreeDirectory pruned = only_files(child, keep);
    if (!files_below(pruned).empty()) kept.directories.push_back(std::move(pruned));
  }
  return kept;
}

}  // namespace quarvel
