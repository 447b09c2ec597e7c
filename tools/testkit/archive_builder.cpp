/*
 * Turns named items into archive bytes in two stages. build_archive works out the offsets and lays
 * the names and data out, then forge_archive writes header, data, records and names in that order
 * without checking that they agree. write_sparse_archive starts from those finished bytes, patches
 * one record in place and lets the file grow on disk, so the big entry never exists in memory.
 */
#include "tools/testkit/archive_builder.h"

#include <fstream>
#include <stdexcept>

namespace quarvel::testkit {

ArchiveItem push(std::string_view level) {
  return {">" + std::string(level), {}};
}
ArchiveItem pop() {
  return {"<", {}};
}
ArchiveItem file(std::string_view name, ByteVector data) {
  return {std::string(name), std::move(data)};
}

namespace {

bool is_marker(const ArchiveItem& item) {
  return !item.name.empty() && (item.name[0] == '>' || item.name[0] == '<');
}

}  // namespace

ByteVector build_archive(const std::vector<ArchiveItem>& items) {
  // The header's count field has 16 bits. Without this check the cast below would turn 65536 items
  // into a count of 0.
  if (items.size() > 0xFFFF) throw std::invalid_argument("too many entries for one archive");
  ByteVector data_region;
  std::vector<RawEntry> entries;
  ByteVector names;
  for (const ArchiveItem& item : items) {
    RawEntry entry;
    entry.name_offset = static_cast<std::uint32_t>(names.size());
    names.insert(names.end(), item.name.begin(), item.name.end());
    names.push_back(0);
    // Markers get a record too, but its data offset and size stay 0 and any data the item carries
    // is dropped.
    if (!is_marker(item)) {
      // Offsets count from the start of the archive, and the header takes 16 bytes (10 zeros, 2 of
      // count, 4 of table offset). A first file of 5 bytes is at 16, the next one at 21.
      entry.data_offset = static_cast<std::uint32_t>(16 + data_region.size());
      entry.data_size = static_cast<std::uint32_t>(item.data.size());
      data_region.insert(data_region.end(), item.data.begin(), item.data.end());
    }
    entries.push_back(entry);
  }
  return forge_archive(static_cast<std::uint16_t>(items.size()),
                       static_cast<std::uint32_t>(16 + data_region.size()), data_region, entries,
                       names);
}

void write_sparse_archive(const std::filesystem::path& path, const std::vector<ArchiveItem>& items,
                          std::size_t large, std::uint32_t large_size) {
  ByteVector bytes = build_archive(items);
  const auto u32_at = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                      bytes[at + 3] << 24);
  };
  const auto put_u32 = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
      bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  // Byte 12 holds the table offset and a record is 12 bytes: name offset, data offset, size. With
  // the table at 40, item 2 has its record at 64, its data offset at 68 and its size at 72.
  // `large` must be an index into `items`.
  const std::size_t record = u32_at(12) + 12 * large;
  // The hole begins where the built archive ends, right after the name block.
  put_u32(record + 4, static_cast<std::uint32_t>(bytes.size()));
  put_u32(record + 8, large_size);
  {
    // The inner block closes the stream, so every byte has left its buffer before resize_file
    // extends the file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::resize_file(path, bytes.size() + large_size);
}

ByteVector forge_archive(std::uint16_t entry_count, std::uint32_t table_offset,
                         const ByteVector& before_table, const std::vector<RawEntry>& entries,
                         const ByteVector& name_block) {
  ByteWriter out;
  out.zeros(10).u16(entry_count).u32(table_offset).bytes(before_table);
  for (const RawEntry& entry : entries) {
    out.u32(entry.name_offset).u32(entry.data_offset).u32(entry.data_size);
  }
  out.bytes(name_block);
  return out.take();
}

}  // namespace quarvel::testkit
