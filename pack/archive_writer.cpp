#include "pack/archive_writer.h"

#include <algorithm>
#include <map>
#include <utility>

#include "archive/archive_format.h"
#include "host/scoped_file.h"
#include "report/host_errors.h"
#include "report/open_or_exit.h"

namespace quarvel {
namespace {

constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

struct Positions {
  std::vector<std::uint64_t> data_offsets;
  std::uint64_t table_offset = 0;
  std::uint64_t file_length = 0;
};

Positions lay_out(const ArchiveLayout& layout) {
  Positions positions;
  positions.data_offsets.resize(layout.entries.size());
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint64_t> copied;
  std::uint64_t at = kArchiveHeaderSize;
  for (std::size_t i = 0; i < layout.entries.size(); ++i) {
    const PackedEntry& entry = layout.entries[i];
    if (entry.data == EntryData::original) {
      const auto region = std::make_pair(entry.data_offset, entry.data_size);
      auto [it, inserted] = copied.try_emplace(region, at);
      positions.data_offsets[i] = it->second;
      if (inserted) at += entry.data_size;
    } else if (entry.data == EntryData::bytes) {
      positions.data_offsets[i] = at;
      at += entry.bytes->size();
    } else if (entry.data == EntryData::host_file) {
      positions.data_offsets[i] = at;
      at += entry.data_size;
    }
  }
  positions.table_offset = at;
  positions.file_length = at + layout.entries.size() * kArchiveEntrySize + layout.name_block.size();
  return positions;
}

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

std::optional<std::string> archive_limit_problem(const ArchiveLayout& layout) {
  if (layout.entries.size() > kMaxArchiveEntries) {
    return "too many entries for an archive (" + std::to_string(layout.entries.size()) +
           ", at most 65535, markers included)";
  }
  const std::uint64_t length = lay_out(layout).file_length;
  if (length > kMaxArchiveBytes) {
    return "the archive would be " + std::to_string(length) +
           " bytes long, and an archive holds at most 2147483647";
  }
  return std::nullopt;
}

namespace {

void copy_host_file(FileSystem& files, const PackedEntry& entry, std::vector<std::uint8_t>& chunk,
                    ReplacingOutput& output) {
  ScopedFile file(files, open_host_path_or_stop(files, entry.host_file, OpenMode::read));
  std::uint64_t done = 0;
  while (done < entry.data_size) {
    chunk.resize(
        static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, entry.data_size - done)));
    HostResult<std::size_t> got = files.read_at(file.get(), done, chunk);
    if (!got.ok()) stop_on_host_error(FileAction::read, entry.host_file, got.error);
    if (got.value != chunk.size()) break;
    output.write(chunk);
    done += chunk.size();
  }
  HostResult<FileStatus> status = files.status(file.get());
  if (done != entry.data_size || !status.ok() || status.value.length != entry.data_size) {
    stop_on_file_failure(FileAction::read, entry.host_file,
                         "it changed while the archive was written");
  }
}

}  // namespace

void write_archive(FileSystem& files, const ArchiveLayout& layout,
                   const OriginalReader& read_original, ReplacingOutput& output) {
  const Positions positions = lay_out(layout);
  std::vector<std::uint8_t> header(layout.leading.begin(), layout.leading.end());
  put_u16(header, static_cast<std::uint16_t>(layout.entries.size()));
  put_u32(header, static_cast<std::uint32_t>(positions.table_offset));
  output.write(header);

  std::vector<std::uint8_t> chunk;
  std::uint64_t written = kArchiveHeaderSize;
  for (std::size_t i = 0; i < layout.entries.size(); ++i) {
    const PackedEntry& entry = layout.entries[i];
    // A region shared with an earlier entry is already there.
    if (entry.data == EntryData::original && positions.data_offsets[i] == written) {
      std::uint64_t done = 0;
      while (done < entry.data_size) {
        chunk.resize(
            static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, entry.data_size - done)));
        read_original(std::uint64_t{entry.data_offset} + done, chunk);
        output.write(chunk);
        done += chunk.size();
      }
      written += entry.data_size;
    } else if (entry.data == EntryData::bytes) {
      output.write(*entry.bytes);
      written += entry.bytes->size();
    } else if (entry.data == EntryData::host_file) {
      copy_host_file(files, entry, chunk, output);
      written += entry.data_size;
    }
  }

  std::vector<std::uint8_t> table;
  table.reserve(layout.entries.size() * kArchiveEntrySize);
  for (std::size_t i = 0; i < layout.entries.size(); ++i) {
    const PackedEntry& entry = layout.entries[i];
    put_u32(table, entry.name_offset);
    switch (entry.data) {
      case EntryData::kept_fields:
        put_u32(table, entry.data_offset);
        put_u32(table, entry.data_size);
        break;
      case EntryData::original:
        put_u32(table, static_cast<std::uint32_t>(positions.data_offsets[i]));
        put_u32(table, entry.data_size);
        break;
      case EntryData::bytes:
        put_u32(table, static_cast<std::uint32_t>(positions.data_offsets[i]));
        put_u32(table, static_cast<std::uint32_t>(entry.bytes->size()));
        break;
      case EntryData::host_file:
        put_u32(table, static_cast<std::uint32_t>(positions.data_offsets[i]));
        put_u32(table, entry.data_size);
        break;
      case EntryData::past_end:
        // One past the end, so that even an empty region stays outside.
        put_u32(table, static_cast<std::uint32_t>(positions.file_length + 1));
        put_u32(table, entry.data_size);
        break;
    }
  }
  output.write(table);
  output.write(layout.name_block);
}

}  // namespace quarvel
