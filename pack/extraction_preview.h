// What `quarvel ARCHIVE` does with each entry of the table, without writing
// anything: the walk over the table with its directory stack, and where each
// file entry's outputs land on this host or why the entry is skipped. The
// lister and the packer ask this one module, so that they agree with
// extraction path for path.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "extract/archive_file.h"
#include "extract/archive_format.h"

namespace quarvel {

enum class EntryRole { push, pop, file, skipped };

struct PreviewedEntry {
  std::size_t index = 0;
  ArchiveEntry record;
  EntryRole role = EntryRole::file;
  // For a file entry: its path as the archive names it (below the working
  // directory; the converters name their outputs after it), and where its
  // raw output lands, relative to the working directory, as the host names
  // it.
  std::string archive_path;
  std::string host_path;
  // For a skipped entry: why (extraction's words), and what extraction's
  // message names it by.
  std::string skip_reason;
  std::string shown_name;
};

// Walks every entry of `archive` in table order.
void preview_extraction(const ArchiveFile& archive,
                        const std::function<void(const PreviewedEntry&)>& visit);

// Where extraction writes the file entry whose levels and name join to
// `joined_path`: the contained archive path and its host form, or why it
// is skipped.
struct Placement {
  const char* skip_reason = nullptr;  // null when placed
  std::string archive_path;
  std::string host_path;
};
Placement place_archive_path(std::string_view joined_path);

// Where an output a converter names `archive_name` (an output prefix with
// its image suffix) lands, relative to the working directory; nothing when
// extraction could not write it there.
std::optional<std::string> place_converter_output(std::string_view archive_name);

}  // namespace quarvel
