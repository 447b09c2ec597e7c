// Builds archives in memory: a list of entries in, archive bytes out. The
// low-level form writes any header and table, so tests can forge archives
// that break the format's invariants.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/testkit/byte_writer.h"

namespace quarvel::testkit {

// One row of the entry table. For markers `data` is unused.
struct ArchiveItem {
  std::string name;  // raw name bytes, marker byte included
  ByteVector data;
};

ArchiveItem push(std::string_view level);
ArchiveItem pop();
ArchiveItem file(std::string_view name, ByteVector data);

// Header, then the file entries' data in table order, then the entry table,
// then the name block (every name once, in table order, each with its NUL).
ByteVector build_archive(const std::vector<ArchiveItem>& items);

// Writes build_archive(items) to `path`, except that item `large` holds
// `large_size` zero bytes, stored after the names as a hole of a sparse file:
// an archive with an entry that takes a while to write and costs no disk.
void write_sparse_archive(const std::filesystem::path& path, const std::vector<ArchiveItem>& items,
                          std::size_t large, std::uint32_t large_size);

// One raw entry record.
struct RawEntry {
  std::uint32_t name_offset = 0;
  std::uint32_t data_offset = 0;
  std::uint32_t data_size = 0;
};

// Header with the given count and table offset, then `before_table`, the
// records and the name block, back to back: the records stand right after
// `before_table` whatever `table_offset` claims, so any lie can be forged.
ByteVector forge_archive(std::uint16_t entry_count, std::uint32_t table_offset,
                         const ByteVector& before_table, const std::vector<RawEntry>& entries,
                         const ByteVector& name_block);

}  // namespace quarvel::testkit
