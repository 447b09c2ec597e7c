// Writes an archive in the plain layout: the header, each file entry's data
// in table order, the entry table, the name block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/limits.h"
#include "pack/replacing_output.h"

namespace quarvel {

enum class EntryData {
  kept_fields,  // a marker, or an entry whose data no one reads: its fields as they were
  original,     // `data_size` bytes at `data_offset` of the original archive
  bytes,        // `bytes`
  host_file,    // the `data_size` bytes of the file `host_file`, read when written
  past_end,  // `data_size` bytes that lie past the end of the new file, as they did in the original
};

struct PackedEntry {
  std::uint32_t name_offset = 0;
  EntryData data = EntryData::kept_fields;
  std::uint32_t data_offset = 0;
  std::uint32_t data_size = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  std::string host_file;
};

struct ArchiveLayout {
  std::array<std::uint8_t, 10> leading{};  // header bytes 0-9, not interpreted
  std::vector<PackedEntry> entries;
  std::vector<std::uint8_t> name_block;
};

// Why the layout cannot be written (one line's text, without the file name):
// too many entries, or a file of 2^31 bytes or more; nothing when it can.
std::optional<std::string> archive_limit_problem(const ArchiveLayout& layout);

// Data of the original archive and files of the tree are copied in pieces
// of this size.
inline constexpr std::size_t kArchiveCopyChunkBytes = std::size_t{1} << 20;

// Reads `out.size()` bytes at a position of the original archive, or stops
// the run.
using OriginalReader = std::function<void(std::uint64_t position, MutableBytes out)>;

// Writes the layout, which has no limit problem. Entries with the same
// original region share one copy of it.
// Files are read through `files`; one that no longer holds the bytes it held
// when it was planned stops the run.
void write_archive(FileSystem& files, const ArchiveLayout& layout,
                   const OriginalReader& read_original, ReplacingOutput& output);

}  // namespace quarvel
