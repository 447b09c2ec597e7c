#include "archive/archive_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "base/format_string.h"
#include "base/run_status.h"
#include "names/native_path.h"
#include "report/host_errors.h"
#include "report/messages.h"
#include "report/open_or_stop.h"

namespace quarvel {
namespace {

// The name block is read in steps of this size until the furthest name's end
// is in memory, so a block far larger than its names costs only the names.
constexpr std::size_t kNameReadStep = std::size_t{64} << 10;

constexpr std::string_view kNotARegularFile = "not a regular file";

// An archive is read at positions and measured: a plain file, or a disk. A
// pipe, a terminal or a directory is refused as such, whatever it holds.
FileHandle open_archive(FileSystem& files, const std::string& host_path) {
  const HostResult<FileHandle> opened = files.open_for_reading(host_path);
  if (opened.ok()) return opened.value;
  // Where a directory cannot even be opened (Windows).
  if (opened.error == EISDIR) stop_on_file_failure(FileAction::open, host_path, kNotARegularFile);
  stop_on_host_error(FileAction::open, host_path, opened.error);
}

}  // namespace

ArchiveFile::ArchiveFile(FileSystem& files, std::string_view user_path)
    : files_(files),
      host_path_(host_path_from_user(user_path)),
      file_(files, open_archive(files, host_path_)) {
  HostResult<FileStatus> status = files_.status(file_.get());
  if (!status.ok()) stop_on_host_error(FileAction::read, host_path_, status.error);
  if (!status.value.regular && !status.value.block_device) {
    stop_on_file_failure(FileAction::open, host_path_, kNotARegularFile);
  }
  length_ = status.value.length;
  identity_ = status.value.identity;
  if (length_ < kArchiveHeaderSize) stop_not_an_archive("shorter than the 16-byte header");

  std::uint8_t header[kArchiveHeaderSize];
  read_exactly(0, header);
  header_ = parse_archive_header(header);

  const std::uint64_t table_size = std::uint64_t{header_.entry_count} * kArchiveEntrySize;
  if (!range_fits(length_, header_.table_offset, table_size)) {
    // A download or copy that stopped early, most often: its table is at
    // the end.
    report("%s: cut short: %s bytes, the archive needs %s\n", host_path_.c_str(),
           grouped_digits(length_).c_str(),
           grouped_digits(header_.table_offset + table_size).c_str());
    stop_run(kStatusFailure);
  }
  try {
    table_.resize(static_cast<std::size_t>(table_size));
  } catch (const std::bad_alloc&) {
    stop_out_of_memory(host_path_, "the entry table");
  }
  read_exactly(header_.table_offset, table_);
  load_names(header_.table_offset + table_size);
}

void ArchiveFile::load_names(std::uint64_t names_start) {
  // The name block is everything after the table, but only the bytes up to
  // the end of the furthest name are ever looked at: every other name ends
  // at or before that name's NUL.
  const std::uint64_t block_size = length_ - names_start;
  std::vector<std::uint32_t> name_offsets;
  std::uint64_t furthest = 0;
  try {
    name_offsets.resize(header_.entry_count);
    for (std::size_t i = 0; i < name_offsets.size(); ++i) {
      name_offsets[i] = parse_archive_entry(table_, i).name_offset;
      if (name_offsets[i] < block_size)
        furthest = std::max<std::uint64_t>(furthest, name_offsets[i]);
    }
    std::uint64_t loaded = 0;
    std::uint64_t wanted = std::min(block_size, furthest + 1);
    while (!name_offsets.empty()) {
      // Grown in steps so that a huge name costs memory only as it is read.
      const std::uint64_t step = std::max<std::uint64_t>(wanted - loaded, kNameReadStep);
      const std::uint64_t target = std::min(block_size, loaded + step);
      name_bytes_.resize(static_cast<std::size_t>(target));
      read_exactly(names_start + loaded, MutableBytes(name_bytes_.data() + loaded,
                                                      static_cast<std::size_t>(target - loaded)));
      const std::uint64_t scan_from = std::max(loaded, furthest);
      loaded = target;
      const bool ends = scan_from < loaded &&
                        std::memchr(name_bytes_.data() + scan_from, 0,
                                    static_cast<std::size_t>(loaded - scan_from)) != nullptr;
      if (ends || loaded == block_size) break;
      wanted = loaded + 1;
    }
  } catch (const std::bad_alloc&) {
    stop_out_of_memory(host_path_, "the entry names");
  }
  names_ = std::make_unique<NameBlock>(name_bytes_, block_size, name_offsets);
}

ArchiveEntry ArchiveFile::entry(std::size_t index) const {
  return parse_archive_entry(table_, index);
}

bool ArchiveFile::data_inside_file(const ArchiveEntry& entry) const {
  return range_fits(length_, entry.data_offset, entry.data_size);
}

void ArchiveFile::read_exactly(std::uint64_t position, MutableBytes out) const {
  HostResult<std::size_t> got = files_.read_at(file_.get(), position, out);
  if (!got.ok()) stop_on_host_error(FileAction::read, host_path_, got.error);
  if (got.value != out.size()) {
    stop_on_file_failure(FileAction::read, host_path_,
                         "the file ended early; did it change during extraction?");
  }
}

void ArchiveFile::stop_not_an_archive(const char* why) const {
  report("%s: not an archive: %s\n", host_path_.c_str(), why);
  stop_run(kStatusFailure);
}

}  // namespace quarvel
