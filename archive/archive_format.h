// The archive layout: a 16-byte header, a table of 12-byte entry records and
// a block of NUL-terminated names that runs to the end of the file. Push and
// pop marker entries describe the directory tree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"

namespace quarvel {

inline constexpr std::size_t kArchiveHeaderSize = 16;
inline constexpr std::size_t kArchiveEntrySize = 12;
// Header bytes 0-9 are not interpreted.
inline constexpr std::size_t kArchiveEntryCountField = 10;   // u16
inline constexpr std::size_t kArchiveTableOffsetField = 12;  // u32
inline constexpr std::uint8_t kPushMarker = '>';
inline constexpr std::uint8_t kPopMarker = '<';

struct ArchiveHeader {
  std::uint16_t entry_count = 0;
  std::uint32_t table_offset = 0;
};

struct ArchiveEntry {
  std::uint32_t name_offset = 0;  // from the first byte of the name block
  std::uint32_t data_offset = 0;  // from the start of the file
  std::uint32_t data_size = 0;
};

// Bytes 0-9 are not interpreted: no signature or version is tested.
// `header` holds at least kArchiveHeaderSize bytes.
ArchiveHeader parse_archive_header(Bytes header);

// Record `index` of a table that holds at least index + 1 records.
ArchiveEntry parse_archive_entry(Bytes table, std::size_t index);

}  // namespace quarvel
