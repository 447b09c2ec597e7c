/*
 * Opens an archive and loads its header, entry table and name block into memory on construction,
 * while entry data stays in the file until asked for. Entries are parsed afresh from the table
 * bytes at each call. File contents are read through read_exactly, which reports a failed or short
 * read and ends the run.
 */
#include "extract/archive_file.h"

#include "support/messages.h"
#include "support/native_path.h"
#include "support/open_or_exit.h"
#include "support/run_status.h"

namespace quarvel {

// Initialisers run in declaration order, so host_path_ must be declared before file_, which is
// opened by it.
ArchiveFile::ArchiveFile(FileSystem& files, std::string_view user_path)
    : files_(files),
      host_path_(host_path_from_user(user_path)),
      file_(files, open_host_path_or_stop(files, host_path_, OpenMode::read)) {
  HostResult<std::uint64_t> length = files_.file_length(file_.get());
  if (!length.ok()) {
    report("Could not read %s (%s)\n", host_path_.c_str(), host::error_text(length.error).c_str());
    stop_run(kStatusFailure);
  }
  length_ = length.value;
  // Checked before the header is read, so a short file is called no archive rather than one that
  // ended early.
  if (length_ < kArchiveHeaderSize) stop_not_an_archive("shorter than the 16-byte header");

  std::uint8_t header[kArchiveHeaderSize];
  read_exactly(0, header);
  header_ = parse_archive_header(header);

  // Widened before multiplying, so a huge entry count cannot wrap round to a small table.
  const std::uint64_t table_size = std::uint64_t{header_.entry_count} * kArchiveEntrySize;
  // Must come before the resize, so that a table the file cannot hold costs no memory. It also
  // keeps names_start from passing length_, which the subtraction below relies on.
  if (!range_fits(length_, header_.table_offset, table_size)) {
    stop_not_an_archive("the entry table runs past the end of the file");
  }
  table_.resize(static_cast<std::size_t>(table_size));
  read_exactly(header_.table_offset, table_);

  // The name block is everything after the table.
  const std::uint64_t names_start = header_.table_offset + table_size;
  name_bytes_.resize(static_cast<std::size_t>(length_ - names_start));
  read_exactly(names_start, name_bytes_);

  std::vector<std::uint32_t> name_offsets(header_.entry_count);
  for (std::size_t i = 0; i < name_offsets.size(); ++i) {
    name_offsets[i] = parse_archive_entry(table_, i).name_offset;
  }
  names_ = std::make_unique<NameBlock>(name_bytes_, name_offsets);
}

ArchiveEntry ArchiveFile::entry(std::size_t index) const {
  return parse_archive_entry(table_, index);
}

// Lets a caller skip a single entry: read_data checks no range itself, and a short read there ends
// the whole run.
bool ArchiveFile::data_inside_file(const ArchiveEntry& entry) const {
  return range_fits(length_, entry.data_offset, entry.data_size);
}

std::unique_ptr<std::uint8_t[]> ArchiveFile::read_data(const ArchiveEntry& entry) const {
  // No zero fill: every byte is overwritten by the read or the run stops.
  auto data = std::make_unique_for_overwrite<std::uint8_t[]>(entry.data_size);
  read_exactly(entry.data_offset, MutableBytes(data.get(), entry.data_size));
  return data;
}

void ArchiveFile::read_exactly(std::uint64_t position, MutableBytes out) const {
  HostResult<std::size_t> got = files_.read_at(file_.get(), position, out);
  if (!got.ok()) {
    report("Could not read %s (%s)\n", host_path_.c_str(), host::error_text(got.error).c_str());
    stop_run(kStatusFailure);
  }
  if (got.value != out.size()) {
    report("Could not read %s (the file ended early; did it change during extraction?)\n",
           host_path_.c_str());
    stop_run(kStatusFailure);
  }
}

void ArchiveFile::stop_not_an_archive(const char* why) const {
  report("%s: not an archive: %s\n", host_path_.c_str(), why);
  stop_run(kStatusFailure);
}

}  // namespace quarvel
