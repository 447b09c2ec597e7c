#include "extract/extraction_driver.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "extract/archive_file.h"
#include "extract/archive_walk.h"
#include "extract/conversion_attempt.h"
#include "extract/output_policy.h"
#include "support/messages.h"
#include "support/run_status.h"

namespace quarvel {
namespace {

class ExtractionRun {
 public:
  ExtractionRun(FileSystem& files, std::string_view archive_path)
      : archive_(files, archive_path), output_(files, archive_.path(), archive_.identity()) {}

  int run() {
    ArchiveWalk walk(archive_);
    while (std::optional<WalkedFile> file = walk.next()) extract_file(*file);
    return output_.status();
  }

 private:
  void extract_file(const WalkedFile& file) {
    if (file.skip) return output_.skip_entry(file.index, *file.skip);
    const std::optional<OutputPlacement> placement = output_.place_entry(file.index, file.path);
    if (!placement) return;
    if (!archive_.data_inside_file(file.entry)) {
      return output_.skip(placement->host_path, skip_phrase(SkipReason::data_past_end));
    }
    EntryOutput target = output_.begin_entry(file.index, file.path, *placement);
    const ArchiveEntry& entry = file.entry;
    if (entry.data_size > kCopyChunkBytes) {
      // Only an image needs its record whole; the first chunk tells whether
      // the entry can be one, and any other is copied a chunk at a time.
      const MutableBytes first = reusable(chunk_, kCopyChunkBytes);
      archive_.read_exactly(entry.data_offset, first);
      if (!may_be_converted(first)) return copy_in_chunks(target, entry, first);
    }
    const std::optional<MutableBytes> data = reusable_or_nothing(entry_, entry.data_size);
    if (!data) {
      return output_.skip(placement->host_path,
                          skip_phrase(SkipReason::entry_too_large_for_memory));
    }
    archive_.read_exactly(entry.data_offset, *data);
    target.make_directories();
    if (!attempt_conversion(target, target.archive_path(), *data)) {
      target.write_file(target.archive_path(), {*data});
    }
    // A buffer grown for an exceptionally large image is not kept.
    if (entry_.size() > kKeptBufferBytes) std::vector<std::uint8_t>().swap(entry_);
  }

  void copy_in_chunks(EntryOutput& target, const ArchiveEntry& entry, Bytes first) {
    target.make_directories();
    std::uint64_t copied = first.size();
    target.write_in_chunks(first, [&]() -> Bytes {
      if (copied == entry.data_size) return {};
      const auto count = static_cast<std::size_t>(
          std::min<std::uint64_t>(kCopyChunkBytes, entry.data_size - copied));
      const MutableBytes chunk = MutableBytes(chunk_).first(count);
      archive_.read_exactly(entry.data_offset + copied, chunk);
      copied += count;
      return chunk;
    });
  }

  // The first `size` bytes of `buffer`, grown when needed.
  static MutableBytes reusable(std::vector<std::uint8_t>& buffer, std::size_t size) {
    if (buffer.size() < size) buffer.resize(size);
    return MutableBytes(buffer).first(size);
  }
  static std::optional<MutableBytes> reusable_or_nothing(std::vector<std::uint8_t>& buffer,
                                                         std::size_t size) {
    try {
      return reusable(buffer, size);
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
  }

  // Raw entries are copied in chunks of this size; entries up to it are read
  // whole, as are images, whatever their size.
  static constexpr std::size_t kCopyChunkBytes = kMaxWriteBytes;
  static constexpr std::size_t kKeptBufferBytes = std::size_t{16} << 20;

  ArchiveFile archive_;
  OutputPolicy output_;
  // Reused from entry to entry: the whole entry, and a chunk of a copy.
  std::vector<std::uint8_t> entry_;
  std::vector<std::uint8_t> chunk_;
};

}  // namespace

int run_extraction(FileSystem& files, std::string_view archive_path) {
  try {
    ExtractionRun run(files, archive_path);
    return run.run();
  } catch (const RunStopped& stopped) {
    return stopped.status;
  }
}

int run_command_line(FileSystem& files, int argc, const char* const* argv) {
  if (argc != 2) {
    report("quarvel v1.2.1 by halvorn\n\n");
    report("usage: %s <input.qvx>\n", argc > 0 ? argv[0] : "quarvel");
    return kStatusFailure;
  }
  return run_extraction(files, argv[1]);
}

}  // namespace quarvel
