#include "extract/extraction_driver.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_file.h"
#include "archive/archive_walk.h"
#include "base/run_status.h"
#include "convert/conversion_attempt.h"
#include "convert/entry_outputs.h"
#include "extract/entry_job.h"
#include "extract/extraction_pipeline.h"
#include "names/native_path.h"
#include "output/output_files.h"
#include "output/output_policy.h"
#include "output/output_selection.h"
#include "report/host_errors.h"
#include "report/messages.h"
#include "report/progress_meter.h"

namespace quarvel {
namespace {

// What the run holds beside the archive's tables and the entries' data.
constexpr std::string_view kRunMemory = "the run's paths and messages";

// Makes the directory the user chose to extract below (its parent must
// exist) and makes it the working directory, so that every output path, the
// containment of names and every message are relative to it, as they are to
// the working directory without it. The archive is open already.
void enter_extraction_directory(FileSystem& files, const std::optional<std::string>& directory) {
  if (!directory) return;
  const std::string path = host_path_from_user(*directory);
  const int made = files.make_directory(path, kNewDirectoryMode);
  if (made != 0 && made != host::error_exists()) {
    report("Could not create directory %s (%s)\n", path.c_str(), host::error_text(made).c_str());
    stop_run(kStatusFailure);
  }
  if (const int entered = host::change_directory(path); entered != 0) {
    stop_on_host_error(FileAction::open, path, entered);
  }
}

class ExtractionRun {
 public:
  // `archive` is open, and the working directory is where outputs go.
  ExtractionRun(FileSystem& files, ArchiveFile& archive, ProgressMeter* progress,
                const ExtractionChoices& choices)
      : archive_(archive),
        output_(files, archive_.path(), archive_.identity()),
        selection_(choices.patterns),
        verbose_(choices.verbose),
        files_written_(choices.files_written),
        progress_(progress),
        images_(choices.images) {
    if (!selection_.everything()) output_.set_selection(&selection_);
    if (progress_ == nullptr) return;
    files_before_ = file_entries_before(archive_);
    progress_->set_total(files_before_.back());
    // A large entry shows on the line while it is written.
    output_.set_write_progress([this](std::uint64_t bytes, const std::string& host_path,
                                      std::uint64_t entry_bytes, std::uint64_t entry_size) {
      progress_->writing(bytes, host_path, entry_bytes, entry_size);
    });
  }

  // Every entry on this thread, each decided and done before the next.
  int run_sequentially() {
    ArchiveWalk walk(archive_);
    EntryBuffers buffers;
    EntryWork alone(buffers);
    while (std::optional<WalkedFile> file = walk.next()) {
      std::optional<EntryJob> job = decide(*file, false);
      if (!job) {
        passed_over(file->index);
        continue;
      }
      perform(*job, alone);
      entry_done(job->index, job->target);
    }
    return after_the_last_entry(output_.status());
  }

  // Entries decided here in table order, their work done by up to `workers`
  // threads (extract/PIPELINE.md): as many as the process may open outputs
  // for, and as the host starts. With none, everything is done here.
  int run_in_pipeline(std::size_t workers) {
    // Each worker holds one output open; one descriptor is left to spare.
    const std::size_t spare = host::spare_descriptors(workers + 1);
    if (spare <= 1) return run_sequentially();
    ExtractionPipeline pipeline(
        std::min(workers, spare - 1), archive_.entry_count(),
        [this](EntryJob& job, EntryWork& work) { perform(job, work); },
        [this](std::size_t index, const EntryOutput& target) { entry_done(index, target); });
    if (pipeline.worker_count() == 0) return run_sequentially();
    output_.set_directory_guard(&pipeline);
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
        const std::size_t index = file->index;
        try {
          pipeline.submit(std::move(*job));
        } catch (const std::bad_alloc&) {
          // No room to follow it: the run stops there, as at a decision.
          {
            const MessageCapture capture(pipeline.messages_of(index));
            report_out_of_memory(archive_.path(), kRunMemory);
          }
          pipeline.stopped_deciding(index, kStatusFailure);
          break;
        }
      } else {
        pipeline.decided_without_work(file->index);
        passed_over(file->index);
      }
    }
    const int status = pipeline.finish();
    output_.set_directory_guard(nullptr);
    return status != kStatusSuccess ? status : after_the_last_entry(output_.status());
  }

 private:
  // A pattern that selected nothing is named once the whole table was
  // walked, and fails the run.
  int after_the_last_entry(int status) {
    for (const std::string& pattern : selection_.unmatched()) {
      report("%s: not found in %s\n", pattern.c_str(), archive_.path().c_str());
      status = kStatusFailure;
    }
    return status;
  }

  // Tells the progress line, and with -v lists the files written, on the
  // deciding thread and in table order.
  void entry_done(std::size_t index, const EntryOutput& target) {
    if (files_written_ != nullptr) *files_written_ += target.completed().size();
    if (verbose_) {
      for (const std::string& file : target.completed()) write_output_line(file);
    }
    if (progress_ != nullptr) {
      progress_->entry_done(files_before_[index], files_before_.back(), output_.bytes_written(),
                            target.host_path());
    }
  }

  // An entry with nothing to write (not selected, or skipped) counts as done
  // on the line, so that a run whose patterns select little shows its pace.
  void passed_over(std::size_t index) {
    if (progress_ != nullptr) {
      progress_->entry_done(files_before_[index], files_before_.back(), output_.bytes_written(),
                            "");
    }
  }

  enum class Selected { nothing, some_outputs, every_output };

  // With patterns, whether any output the entry's headers announce is
  // selected, or every one of them by the name of the image they come from
  // (noting every pattern that matches).
  Selected selected_by_headers(const WalkedFile& file, const OutputPlacement& placement) {
    // No pattern can match any output the entry could have: its headers
    // are not read.
    const std::optional<std::string_view> stem =
        converted_name_stem(placement.archive_path, placement.host_path);
    if (stem && !selection_.may_select(placement.host_path, *stem, kConverterNameCharacters)) {
      return Selected::nothing;
    }
    const ArchiveEntry& entry = file.entry;
    const EntryReader read = reader_of(archive_, entry);
    // The lister's own planning, so that patterns match what it prints.
    PreviewedEntry previewed;
    previewed.archive_name = archive_.path();
    previewed.index = file.index;
    previewed.record = entry;
    previewed.raw_skip = placement.raw_skip;
    previewed.archive_path = std::string(placement.archive_path);
    previewed.host_path = placement.host_path;
    Selected selected = Selected::nothing;
    for (const PlannedOutput& output : outputs_by_headers(previewed, read, images_)) {
      if (output.host_path && output_.note_selected(*output.host_path) &&
          selected == Selected::nothing) {
        selected = Selected::some_outputs;
      }
      const std::optional<std::string> image = image_name(output);
      if (image && output_.note_selected(*image)) selected = Selected::every_output;
    }
    return selected;
  }

  // The decision, in table order: the entry's placement and its skip lines,
  // and (in the pipeline) its directories. Nothing when it is not written.
  // Memory it cannot have (paths, messages) stops the run with one line.
  std::optional<EntryJob> decide(const WalkedFile& file, bool make_directories) {
    try {
      return decide_placement(file, make_directories);
    } catch (const std::bad_alloc&) {
      stop_out_of_memory(archive_.path(), kRunMemory);
    }
  }

  std::optional<EntryJob> decide_placement(const WalkedFile& file, bool make_directories) {
    if (file.skip) {
      output_.skip_entry(file.index, *file.skip);
      return std::nullopt;
    }
    const std::optional<OutputPlacement> placement = output_.place_entry(file.index, file.path);
    if (!placement) return std::nullopt;
    if (!archive_.data_inside_file(file.entry)) {
      if (output_.note_selected(placement->host_path)) {
        output_.skip(placement->host_path, skip_phrase(SkipReason::data_past_end));
      }
      return std::nullopt;
    }
    const Selected selected =
        selection_.everything() ? Selected::every_output : selected_by_headers(file, *placement);
    if (selected == Selected::nothing) return std::nullopt;
    EntryJob job{file.index, file.entry, output_.begin_entry(file.index, file.path, *placement),
                 make_directories};
    if (selected == Selected::every_output) job.target.select_every_output();
    if (make_directories) job.target.make_directories();
    return job;
  }

  // The work: read, convert or copy, write. Any thread may do it. Memory
  // that cannot be had for it, whatever it was for, skips the entry whole
  // (or, when `work` defers shortages, leaves it to be done again alone).
  void perform(EntryJob& job, EntryWork& work) {
    job.target.defer_shortages(work.defers_shortages());
    try {
      perform_entry(job, work);
    } catch (const std::bad_alloc&) {
      if (work.defers_shortages()) throw;
      job.target.abandon();
      output_.skip(job.target.host_path(), skip_phrase(SkipReason::entry_too_large_for_memory));
    }
  }

  void perform_entry(EntryJob& job, EntryWork& work) {
    EntryBuffers& buffers = work.buffers();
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
      if (work.defers_shortages()) throw EntryShortage{host::Shortage::memory};
      return output_.skip(target.host_path(), skip_phrase(SkipReason::entry_too_large_for_memory));
    }
    archive_.read_exactly(entry.data_offset, *data);
    // The images it becomes are memory of the pipeline's budget too.
    work.reserve_memory(conversion_memory(*data, images_));
    if (!job.directories_made) target.make_directories();
    if (attempt_conversion(target, target.archive_path(), *data, images_) !=
        ConversionResult::converted) {
      target.write_own_file({*data});
    }
    // A buffer grown for an exceptionally large image is not kept.
    if (buffers.entry.size() > kKeptBufferBytes) std::vector<std::uint8_t>().swap(buffers.entry);
  }

  void copy_in_chunks(EntryJob& job, EntryBuffers& buffers, Bytes first) {
    EntryOutput& target = job.target;
    const ArchiveEntry& entry = job.entry;
    if (!job.directories_made) target.make_directories();
    target.write_in_chunks(entry.data_size, first, reusable(buffers.chunk, kCopyChunkBytes),
                           [&](std::uint64_t position, MutableBytes piece) {
                             archive_.read_exactly(entry.data_offset + position, piece);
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

  ArchiveFile& archive_;
  OutputPolicy output_;
  OutputSelection selection_;
  bool verbose_;
  std::size_t* files_written_;
  ProgressMeter* progress_;
  ImageFileType images_;
  // For the progress line: file entries before each record, and in all.
  std::vector<std::uint32_t> files_before_;
};

}  // namespace

int run_extraction(FileSystem& files, std::string_view archive_path, ProgressMeter* progress,
                   std::size_t threads, const ExtractionChoices& choices) {
  try {
    ArchiveFile archive(files, archive_path);
    // Before the policy is made: outputs go below it.
    enter_extraction_directory(files, choices.directory);
    ExtractionRun run(files, archive, progress, choices);
    return threads <= 1 ? run.run_sequentially() : run.run_in_pipeline(threads);
  } catch (const RunStopped& stopped) {
    return stopped.status;
  } catch (const std::bad_alloc&) {
    // Before the first entry: the tables the run keeps beside the archive's.
    report_out_of_memory(host_path_from_user(archive_path), kRunMemory);
    return kStatusFailure;
  }
}

ThreadsChoice extraction_threads(const char* setting, unsigned cores) {
  const std::size_t by_cores = std::clamp<std::size_t>(cores, 1, kDefaultMaxExtractionThreads);
  if (setting == nullptr || *setting == '\0') return {by_cores};
  // Digits only: strtoul would take "-3" as a huge number, and " 3" or "+3"
  // are no number a person means for a count.
  std::size_t value = 0;
  const char* digit = setting;
  for (; *digit >= '0' && *digit <= '9'; ++digit) {
    value = std::min<std::size_t>(value * 10 + static_cast<std::size_t>(*digit - '0'),
                                  kMaxExtractionThreads + 1);
  }
  if (*digit == '\0' && value >= 1 && value <= kMaxExtractionThreads) return {value};
  return {by_cores, true};
}

}  // namespace quarvel
