#include "extract/extraction_driver.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "extract/archive_file.h"
#include "extract/archive_walk.h"
#include "extract/command_line.h"
#include "extract/conversion_attempt.h"
#include "extract/entry_job.h"
#include "extract/extraction_pipeline.h"
#include "extract/output_policy.h"
#include "support/messages.h"
#include "support/progress_meter.h"
#include "support/run_status.h"

namespace quarvel {
namespace {

class ExtractionRun {
 public:
  ExtractionRun(FileSystem& files, std::string_view archive_path, ProgressMeter* progress,
                ImageFileType images)
      : archive_(files, archive_path),
        output_(files, archive_.path(), archive_.identity()),
        progress_(progress),
        images_(images) {
    if (progress_ == nullptr) return;
    files_before_ = file_entries_before(archive_);
    progress_->set_total(files_before_.back());
    // A large entry shows on the line while it is written.
    output_.set_write_progress([this](std::uint64_t bytes, const std::string& host_path) {
      progress_->writing(bytes, host_path);
    });
  }

  // Every entry on this thread, each decided and done before the next.
  int run_sequentially() {
    ArchiveWalk walk(archive_);
    EntryBuffers buffers;
    while (std::optional<WalkedFile> file = walk.next()) {
      std::optional<EntryJob> job = decide(*file, false);
      if (!job) continue;
      perform(*job, buffers);
      entry_done(job->index, job->target.host_path());
    }
    return output_.status();
  }

  // Entries decided here in table order, their work done by `workers`
  // threads (extract/PIPELINE.md).
  int run_in_pipeline(std::size_t workers) {
    ExtractionPipeline pipeline(
        workers, archive_.entry_count(),
        [this](EntryJob& job, EntryBuffers& buffers) { perform(job, buffers); },
        [this](std::size_t index, const std::string& name) { entry_done(index, name); });
    output_.set_directory_guard(
        [&pipeline](const std::string& directory) { pipeline.before_making(directory); });
    ArchiveWalk walk(archive_);
    while (!pipeline.stopped()) {
      std::optional<WalkedFile> file = walk.next();
      if (!file) break;
      std::optional<int> stop_status;
      std::optional<EntryJob> job = [&]() -> std::optional<EntryJob> {
        const MessageCapture capture(pipeline.messages_of(file->index));
        try {
          return decide(*file, true);
        } catch (const RunStopped& stop) {
          stop_status = stop.status;
          return std::nullopt;
        }
      }();
      if (stop_status) {
        pipeline.stopped_deciding(file->index, *stop_status);
        break;
      }
      if (job) {
        pipeline.submit(std::move(*job));
      } else {
        pipeline.decided_without_work(file->index);
      }
    }
    const int status = pipeline.finish();
    output_.set_directory_guard(nullptr);
    return status != kStatusSuccess ? status : output_.status();
  }

 private:
  // Tells the progress line, on the deciding thread and in table order.
  void entry_done(std::size_t index, const std::string& host_path) {
    if (progress_ != nullptr) {
      progress_->entry_done(files_before_[index], files_before_.back(), output_.bytes_written(),
                            host_path);
    }
  }

  // The decision, in table order: the entry's placement and its skip lines,
  // and (in the pipeline) its directories. Nothing when it is not written.
  std::optional<EntryJob> decide(const WalkedFile& file, bool make_directories) {
    if (file.skip) {
      output_.skip_entry(file.index, *file.skip);
      return std::nullopt;
    }
    const std::optional<OutputPlacement> placement = output_.place_entry(file.index, file.path);
    if (!placement) return std::nullopt;
    if (!archive_.data_inside_file(file.entry)) {
      output_.skip(placement->host_path, skip_phrase(SkipReason::data_past_end));
      return std::nullopt;
    }
    EntryJob job{file.index, file.entry, output_.begin_entry(file.index, file.path, *placement),
                 make_directories};
    if (make_directories) job.target.make_directories();
    return job;
  }

  // The work: read, convert or copy, write. Any thread may do it.
  void perform(EntryJob& job, EntryBuffers& buffers) {
    EntryOutput& target = job.target;
    const ArchiveEntry& entry = job.entry;
    if (entry.data_size > kCopyChunkBytes) {
      // Only an image needs its record whole; the first chunk tells whether
      // the entry can be one, and any other is copied a chunk at a time.
      const MutableBytes first = reusable(buffers.chunk, kCopyChunkBytes);
      archive_.read_exactly(entry.data_offset, first);
      if (!may_be_converted(first)) return copy_in_chunks(job, buffers, first);
    }
    const std::optional<MutableBytes> data = reusable_or_nothing(buffers.entry, entry.data_size);
    if (!data) {
      return output_.skip(target.host_path(), skip_phrase(SkipReason::entry_too_large_for_memory));
    }
    archive_.read_exactly(entry.data_offset, *data);
    if (!job.directories_made) target.make_directories();
    if (!attempt_conversion(target, target.archive_path(), *data, images_)) {
      target.write_file(target.archive_path(), {*data});
    }
    // A buffer grown for an exceptionally large image is not kept.
    if (buffers.entry.size() > kKeptBufferBytes) std::vector<std::uint8_t>().swap(buffers.entry);
  }

  void copy_in_chunks(EntryJob& job, EntryBuffers& buffers, Bytes first) {
    EntryOutput& target = job.target;
    const ArchiveEntry& entry = job.entry;
    if (!job.directories_made) target.make_directories();
    std::uint64_t copied = first.size();
    target.write_in_chunks(first, [&]() -> Bytes {
      if (copied == entry.data_size) return {};
      const auto count = static_cast<std::size_t>(
          std::min<std::uint64_t>(kCopyChunkBytes, entry.data_size - copied));
      const MutableBytes chunk = MutableBytes(buffers.chunk).first(count);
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
  ProgressMeter* progress_;
  ImageFileType images_;
  // For the progress line: file entries before each record, and in all.
  std::vector<std::uint32_t> files_before_;
};

}  // namespace

int run_extraction(FileSystem& files, std::string_view archive_path, ProgressMeter* progress,
                   std::size_t threads, ImageFileType images) {
  try {
    ExtractionRun run(files, archive_path, progress, images);
    return threads <= 1 ? run.run_sequentially() : run.run_in_pipeline(threads);
  } catch (const RunStopped& stopped) {
    return stopped.status;
  }
}

std::size_t extraction_threads(const char* setting, unsigned cores) {
  if (setting != nullptr && *setting != '\0') {
    char* end = nullptr;
    const unsigned long value = std::strtoul(setting, &end, 10);
    if (*end == '\0' && value >= 1) return std::min<unsigned long>(value, kMaxExtractionThreads);
  }
  return std::clamp<std::size_t>(cores, 1, kDefaultMaxExtractionThreads);
}

int run_command_line(FileSystem& files, int argc, const char* const* argv) {
  const Command command = parse_command_line(argc, argv);
  if (command.kind != CommandKind::extract) return answer_without_extracting(command);
  const std::unique_ptr<ProgressMeter> progress = progress_meter_for_error_stream();
  return run_extraction(files, command.archive_path, progress.get(),
                        extraction_threads(std::getenv("QUARVEL_THREADS"), host::available_cores()),
                        command.images);
}

}  // namespace quarvel
