// An open archive with its header, entry table and names loaded. Loading
// checks what the rest of the run relies on: a whole header, and a table that
// lies inside the file. Anything else is checked entry by entry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_format.h"
#include "archive/name_block.h"
#include "host/host.h"
#include "host/scoped_file.h"

namespace quarvel {

class ArchiveFile {
 public:
  // Opens and loads the archive; reports and stops the run when it cannot.
  ArchiveFile(FileSystem& files, std::string_view user_path);
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  // The archive's path as the host names it, for messages.
  const std::string& path() const { return host_path_; }
  // Which file the archive is, so that no output ever replaces it.
  const FileIdentity& identity() const { return identity_; }
  std::size_t entry_count() const { return header_.entry_count; }
  ArchiveEntry entry(std::size_t index) const;
  EntryName name(std::size_t index) const { return names_->name_of(index); }

  // Whether the entry's data lie inside the file as it was when loaded.
  bool data_inside_file(const ArchiveEntry& entry) const;

  // Closes the archive once nothing more is read from it: a file that is
  // open cannot be replaced on every host.
  void close() { file_.close(); }

  // Reads exactly out.size() bytes at `position`, or reports and stops.
  void read_exactly(std::uint64_t position, MutableBytes out) const;
  std::uint64_t length() const { return length_; }
  Bytes name_block() const { return name_bytes_; }

 private:
  void load_names(std::uint64_t names_start);
  [[noreturn]] void stop_not_an_archive(const char* why) const;

  FileSystem& files_;
  std::string host_path_;
  ScopedFile file_;
  std::uint64_t length_ = 0;
  FileIdentity identity_;
  ArchiveHeader header_;
  std::vector<std::uint8_t> table_;
  std::vector<std::uint8_t> name_bytes_;
  std::unique_ptr<NameBlock> names_;
};

}  // namespace quarvel
