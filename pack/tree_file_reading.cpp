/*
 * Opens a tree file by its path, takes its length from the open handle and reads through that same
 * handle, so the length and the bytes belong to one file. A file that cannot be opened, measured
 * or read ends the run here, so callers see only delivered bytes or a comparison's answer. Whole
 * reads and comparisons tell PackProgress what they read; lengths and prefixes do not.
 */
#include "pack/tree_file_reading.h"

#include <algorithm>

#include "base/run_status.h"
#include "host/scoped_file.h"
#include "pack/pack_progress.h"
#include "pack/refusal.h"
#include "report/host_errors.h"
#include "report/messages.h"
#include "report/open_or_stop.h"

namespace quarvel {
namespace {

std::uint64_t length_of(FileSystem& files, const ScopedFile& file, const std::string& path) {
  HostResult<FileStatus> status = files.status(file.get());
  if (!status.ok()) stop_on_host_error(FileAction::read, path, status.error);
  return status.value.length;
}

void read_exactly(FileSystem& files, const ScopedFile& file, const std::string& path,
                  std::vector<std::uint8_t>& bytes) {
  HostResult<std::size_t> got = files.read_at(file.get(), 0, bytes);
  if (!got.ok()) stop_on_host_error(FileAction::read, path, got.error);
  // The vector was sized from the measured length, so after a short read its end would still be
  // zeros that pass for file bytes.
  if (got.value != bytes.size())
    stop_on_file_failure(FileAction::read, path, "it changed while read");
}

}  // namespace

std::uint64_t tree_file_length(FileSystem& files, const std::string& path) {
  ScopedFile file(files, open_for_reading_or_stop(files, path));
  return length_of(files, file, path);
}

std::vector<std::uint8_t> read_tree_file(FileSystem& files, const std::string& path,
                                         std::uint64_t limit, const char* what) {
  ScopedFile file(files, open_for_reading_or_stop(files, path));
  const std::uint64_t length = length_of(files, file, path);
  // Checked before the vector is made, so an oversized file costs no memory.
  if (length > limit) {
    refuse(path, std::string("larger than ") + what);
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  read_exactly(files, file, path, bytes);
  PackProgress::read(path, bytes.size(), 0, 0);
  PackProgress::file_read(path);
  return bytes;
}

bool tree_file_holds(FileSystem& files, const std::string& path, std::uint64_t size,
                     const ComparedBytes& expected) {
  ScopedFile file(files, open_for_reading_or_stop(files, path));
  PackProgress::file_read(path);
  if (length_of(files, file, path) != size) return false;
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::vector<std::uint8_t> piece;
  std::vector<std::uint8_t> expected_piece;
  for (std::uint64_t done = 0; done < size; done += piece.size()) {
    // A size of 2,500,000 is read as 1,048,576, 1,048,576 and 402,848 bytes. The count is above 0
    // inside the loop, so each round moves on; size 0 skips the loop and an empty file matches.
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, size - done));
    piece.resize(count);
    expected_piece.resize(count);
    HostResult<std::size_t> got = files.read_at(file.get(), done, piece);
    if (!got.ok()) stop_on_host_error(FileAction::read, path, got.error);
    PackProgress::read(path, got.value, done + got.value, size);
    // Unlike in read_exactly, a short read is an answer here: the file no longer holds the
    // expected bytes. It is tested before the comparison because piece keeps its full size, with
    // stale bytes at its end.
    if (got.value != piece.size()) return false;
    expected(done, expected_piece);
    if (piece != expected_piece) return false;
  }
  return true;
}

bool tree_file_holds(FileSystem& files, const std::string& path, Bytes expected) {
  return tree_file_holds(
      files, path, expected.size(), [&](std::uint64_t position, MutableBytes out) {
        const Bytes from = expected.subspan(static_cast<std::size_t>(position), out.size());
        std::copy(from.begin(), from.end(), out.begin());
      });
}

std::vector<std::uint8_t> read_tree_file_prefix(FileSystem& files, const std::string& path,
                                                std::size_t count) {
  ScopedFile file(files, open_for_reading_or_stop(files, path));
  std::vector<std::uint8_t> bytes(count);
  HostResult<std::size_t> got = files.read_at(file.get(), 0, bytes);
  if (!got.ok()) stop_on_host_error(FileAction::read, path, got.error);
  // A file shorter than count gives a shorter vector, not one filled up with zeros.
  bytes.resize(got.value);
  return bytes;
}

}  // namespace quarvel
