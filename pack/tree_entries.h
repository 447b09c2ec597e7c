// The entries that put a tree's files into an archive so that extraction
// writes each of them back at its own path: directories as push and pop
// markers, in each directory its files and then its subdirectories.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "pack/archive_writer.h"
#include "pack/tree_scan.h"

namespace quarvel {

struct NewEntry {
  std::string name;  // archive bytes, marker byte included
  // For files: where the data come from (EntryData::host_file or ::bytes).
  PackedEntry data;
};

struct TreeEntryOptions {
  // NAME.bmp and NAME+xXyY.bmp (or .png) that are BMP or PNG files this
  // program reads become records named NAME, where extraction writes them
  // back under the same name (as .bmp); other files are stored as they are.
  bool images = false;
  // An empty directory cannot be recreated by extraction, which makes
  // directories only for files.
  bool refuse_empty_directories = true;
};

struct TreeEntries {
  std::vector<NewEntry> entries;
  // One line for each file refused, in the order of the walk: a name CP932
  // cannot write, a file extraction would not write back at its own path
  // (or would convert), an empty directory, an image too large for a record.
  std::vector<std::string> refusals;
};

// Entries for every file below `top`, which `root` names on the host, or
// the lines for all the files refused.
TreeEntries entries_from_tree(FileSystem& files, const std::string& root, const TreeDirectory& top,
                              const TreeEntryOptions& options);

}  // namespace quarvel
