// What `quarvel ARCHIVE` does with each file entry of the table, without
// writing anything: the shared walk over the table and the shared placement
// of outputs say where each entry's outputs land on this host, or why the
// entry is skipped. The lister and the packer ask this one module, so that
// they agree with extraction path for path.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "archive/archive_file.h"
#include "archive/archive_format.h"
#include "output/output_placement.h"

namespace quarvel {

struct PreviewedEntry {
  // The archive's path as its messages name it, and the entry's number.
  std::string_view archive_name;
  std::size_t index = 0;
  ArchiveEntry record;  // the table's record, as it stands
  // Set when extraction skips the entry: why (a phrase), and what its skip
  // line names it by (report/skip_subject.h).
  std::optional<std::string> skip_reason;
  std::string shown_name;
  // Set when extraction skips the entry's raw file only: a converter's name
  // made from its path may still be written.
  std::optional<SkipReason> raw_skip;
  // For an entry that is extracted: its path as the archive names it (below
  // the working directory; the converters name their outputs after it), and
  // where its raw output lands, relative to the working directory.
  std::string archive_path;
  std::string host_path;
};

// Visits every file entry in table order (markers are passed over) and
// returns the number of levels the archive leaves open after its last entry.
std::size_t preview_extraction(const ArchiveFile& archive,
                               const std::function<void(const PreviewedEntry&)>& visit);

}  // namespace quarvel
