/*
 * Decodes the fixed-size header and single table records from little-endian bytes; value() throws
 * if a field lies outside the buffer.
 */
#include "archive/archive_format.h"

namespace quarvel {

ArchiveHeader parse_archive_header(Bytes header) {
  ArchiveHeader parsed;
  parsed.entry_count = load_u16(header, kArchiveEntryCountField).value();
  parsed.table_offset = load_u32(header, kArchiveTableOffsetField).value();
  return parsed;
}

ArchiveEntry parse_archive_entry(Bytes table, std::size_t index) {
  // Record 2 has base 24, so its fields are read at 24, 28 and 32.
  const std::uint64_t base = std::uint64_t{index} * kArchiveEntrySize;
  ArchiveEntry entry;
  entry.name_offset = load_u32(table, base).value();
  entry.data_offset = load_u32(table, base + 4).value();
  entry.data_size = load_u32(table, base + 8).value();
  return entry;
}

}  // namespace quarvel
