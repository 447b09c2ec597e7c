/*
 * Turns a planned layout into archive bytes in one forward pass. Offsets are computed first and
 * the bytes written after, because the header, which goes out first, already holds the offset of
 * the entry table that follows the data. The limit check and the writer share the same offset
 * computation, so the length that was checked is the length written. The caller runs the check
 * before writing, and commits the output itself afterwards.
 */
#include "pack/archive_writer.h"

#include <algorithm>
#include <map>
#include <utility>

#include "archive/archive_format.h"
#include "base/bytes.h"
#include "base/chunked_copy.h"
#include "host/scoped_file.h"
#include "pack/pack_progress.h"
#include "report/host_errors.h"
#include "report/open_or_stop.h"

namespace quarvel {
namespace {

struct Positions {
  // Indexed like the layout's entries; stays 0 for entries that bring no data into the new file.
  std::vector<std::uint64_t> data_offsets;
  std::uint64_t table_offset = 0;
  std::uint64_t file_length = 0;
};

// Must advance by the same sizes, in the same order, as the writing loop. Two entries naming 100
// bytes at 500 both get the first one's new offset h, and the next entry's data starts at h + 100.
// Regions that merely overlap are copied separately, since the key is the exact offset and size.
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

}  // namespace

std::optional<std::string> archive_limit_problem(const ArchiveLayout& layout) {
  if (layout.entries.size() > kMaxArchiveEntries) {
    return "too many entries for an archive (" + std::to_string(layout.entries.size()) +
           ", at most " + kLimitText<kMaxArchiveEntries> + ", markers included)";
  }
  // Summed in 64 bits, so an oversized layout shows its real length here instead of wrapping.
  const std::uint64_t length = lay_out(layout).file_length;
  if (length > kMaxArchiveBytes) {
    return "the archive would be " + std::to_string(length) +
           " bytes long, and an archive holds at most " + kLimitText<kMaxArchiveBytes>;
  }
  return std::nullopt;
}

namespace {

void copy_host_file(FileSystem& files, const PackedEntry& entry, MutableBytes chunk,
                    ReplacingOutput& output) {
  ScopedFile file(files, open_for_reading_or_stop(files, entry.host_file));
  // A short read returns false, which leaves the total below the planned size for the check after
  // the copy.
  const std::uint64_t done = copy_in_chunks(
      0, entry.data_size, chunk,
      [&](std::uint64_t position, MutableBytes piece) {
        HostResult<std::size_t> got = files.read_at(file.get(), position, piece);
        if (!got.ok()) stop_on_host_error(FileAction::read, entry.host_file, got.error);
        PackProgress::read(entry.host_file, got.value, position + got.value, entry.data_size);
        return got.value == piece.size();
      },
      [&](Bytes piece) { output.write(piece); });
  // The length is asked again after reading: a file planned at 100 bytes that has grown to 120
  // still yields its 100 bytes, and only its status shows the change.
  HostResult<FileStatus> status = files.status(file.get());
  if (done != entry.data_size || !status.ok() || status.value.length != entry.data_size) {
    stop_on_file_failure(FileAction::read, entry.host_file,
                         "it changed while the archive was written");
  }
  PackProgress::file_read(entry.host_file);
}

}  // namespace

void write_archive(FileSystem& files, const ArchiveLayout& layout,
                   const OriginalReader& read_original, ReplacingOutput& output) {
  const Positions positions = lay_out(layout);
  std::vector<std::uint8_t> header(layout.leading.begin(), layout.leading.end());
  // Both narrowing casts rely on the layout having passed the limit check.
  append_u16(header, static_cast<std::uint16_t>(layout.entries.size()));
  append_u32(header, static_cast<std::uint32_t>(positions.table_offset));
  output.write(header);

  std::vector<std::uint8_t> chunk(kArchiveCopyChunkBytes);
  // Where the next byte lands in the output. It equals the planned offset whenever an entry brings
  // new data; a repeated region has an earlier offset, so the comparison below skips it.
  std::uint64_t written = kArchiveHeaderSize;
  for (std::size_t i = 0; i < layout.entries.size(); ++i) {
    const PackedEntry& entry = layout.entries[i];
    // A region shared with an earlier entry is already there.
    if (entry.data == EntryData::original && positions.data_offsets[i] == written) {
      copy_in_chunks(
          0, entry.data_size, chunk,
          [&](std::uint64_t position, MutableBytes piece) {
            // Widened before adding, so that offset plus position cannot wrap at 32 bits.
            read_original(std::uint64_t{entry.data_offset} + position, piece);
          },
          [&](Bytes piece) { output.write(piece); });
      written += entry.data_size;
    } else if (entry.data == EntryData::bytes) {
      output.write(*entry.bytes);
      written += entry.bytes->size();
    } else if (entry.data == EntryData::host_file) {
      copy_host_file(files, entry, chunk, output);
      written += entry.data_size;
    }
  }

  // Three 32-bit fields per entry: name offset, data offset, data size. Shared regions repeat the
  // same data offset.
  std::vector<std::uint8_t> table;
  table.reserve(layout.entries.size() * kArchiveEntrySize);
  for (std::size_t i = 0; i < layout.entries.size(); ++i) {
    const PackedEntry& entry = layout.entries[i];
    append_u32(table, entry.name_offset);
    switch (entry.data) {
      case EntryData::kept_fields:
        append_u32(table, entry.data_offset);
        append_u32(table, entry.data_size);
        break;
      case EntryData::original:
        append_u32(table, static_cast<std::uint32_t>(positions.data_offsets[i]));
        append_u32(table, entry.data_size);
        break;
      case EntryData::bytes:
        append_u32(table, static_cast<std::uint32_t>(positions.data_offsets[i]));
        append_u32(table, static_cast<std::uint32_t>(entry.bytes->size()));
        break;
      case EntryData::host_file:
        append_u32(table, static_cast<std::uint32_t>(positions.data_offsets[i]));
        append_u32(table, entry.data_size);
        break;
      // The length counts the table and name block too: in a new file of 5000 bytes the offset
      // becomes 5001, while the size stays as it was.
      case EntryData::past_end:
        // One past the end, so that even an empty region stays outside.
        append_u32(table, static_cast<std::uint32_t>(positions.file_length + 1));
        append_u32(table, entry.data_size);
        break;
    }
  }
  output.write(table);
  // Must come last, directly after the table, as the planned file length assumes.
  output.write(layout.name_block);
}

}  // namespace quarvel
