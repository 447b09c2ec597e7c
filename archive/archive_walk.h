// The walk over an archive's entry table, in table order: push and pop
// markers move the directory stack, and every file entry comes out with its
// output path (the open levels and its name joined with "/"), or with the
// reason it has none. Extraction and the programs that list or repack an
// archive share it, so they agree on every path.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_file.h"
#include "archive/directory_stack.h"
#include "report/skip_reason.h"

namespace quarvel {

struct WalkedFile {
  std::size_t index = 0;
  ArchiveEntry entry;
  // Set when the entry's name cannot be read, or its path would be longer
  // than any output path may be; `path` is then empty.
  std::optional<SkipReason> skip;
  std::string path;
};

// For each table record, the file entries before it (markers are not
// counted), and as the last element the file entries in all: what the
// progress line counts.
std::vector<std::uint32_t> file_entries_before(const ArchiveFile& archive);

class ArchiveWalk {
 public:
  explicit ArchiveWalk(const ArchiveFile& archive);

  // The next file entry, markers passed on the way; nothing after the last.
  std::optional<WalkedFile> next();

  // Levels open at this point of the walk (after the last entry: the levels
  // the archive leaves open).
  std::size_t open_levels() const { return stack_.depth(); }

 private:
  const ArchiveFile& archive_;
  DirectoryStack stack_;
  std::size_t index_ = 0;
};

}  // namespace quarvel
