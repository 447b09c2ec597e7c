// quarvel-pack --like's first half: which files of TREE stand for outputs
// that extraction writes from ORIGINAL, and which of them differ from what it
// writes. Raw entries are compared with their files a piece at a time; only
// image records and the files edited from them are held whole.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_file.h"
#include "convert/extraction_preview.h"
#include "host/host.h"
#include "pack/record_conversion.h"

namespace quarvel {

// A file of the tree that stands for an output extraction writes from
// ORIGINAL, claimed by the last entry that writes it there.
struct Claim {
  std::size_t entry = 0;
  bool differs = false;
  bool raw = false;  // the entry's bytes as they are, not an image made of them
};

struct TreeComparison {
  // By the tree's own name for the file, relative to the tree (which may
  // differ in case from the path extraction writes it by).
  std::map<std::string, Claim> claims;
  // The images edited files make, by entry index and the path extraction
  // writes them at.
  std::map<std::pair<std::size_t, std::string>, RecordImage> edited_images;
  // Lines for every file that cannot be used, in table order.
  std::vector<std::string> problems;
};

// The entry's bytes, whole; when memory will not hold them, one line naming
// `shown` and a stop.
std::vector<std::uint8_t> hold_entry(const ArchiveFile& archive, const PreviewedEntry& entry,
                                     const std::string& shown);

// Compares the files `tree_files` (relative paths, as the scan names them,
// the packer's own archives left out) of the tree `tree` (as the user named
// it) with what extraction writes for `entries` (by index; nothing for
// markers). Entries none of whose possible outputs are in the tree are never
// read.
TreeComparison compare_tree(FileSystem& files, const ArchiveFile& archive, const std::string& tree,
                            const std::vector<std::string>& tree_files,
                            const std::vector<std::optional<PreviewedEntry>>& entries);

}  // namespace quarvel
