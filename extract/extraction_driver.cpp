#include "extract/extraction_driver.h"

#include <memory>
#include <string>

#include "extract/archive_file.h"
#include "extract/archive_walk.h"
#include "extract/command_line.h"
#include "extract/conversion_attempt.h"
#include "extract/output_policy.h"
#include "support/messages.h"
#include "support/progress_meter.h"
#include "support/run_status.h"

namespace quarvel {
namespace {

class ExtractionRun {
 public:
  ExtractionRun(FileSystem& files, std::string_view archive_path, ProgressMeter* progress)
      : archive_(files, archive_path),
        output_(files, archive_.path(), archive_.identity()),
        progress_(progress) {}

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
    const std::unique_ptr<std::uint8_t[]> data = archive_.read_data(file.entry);
    if (!data) {
      return output_.skip(placement->host_path,
                          skip_phrase(SkipReason::entry_too_large_for_memory));
    }
    const Bytes bytes(data.get(), file.entry.data_size);
    target.make_directories();
    if (!attempt_conversion(target, target.archive_path(), bytes)) {
      target.write_file(target.archive_path(), {bytes});
    }
    if (progress_ != nullptr) {
      progress_->entry_done(file.index, archive_.entry_count(), output_.bytes_written(),
                            placement->host_path);
    }
  }

  ArchiveFile archive_;
  OutputPolicy output_;
  ProgressMeter* progress_;
};

}  // namespace

int run_extraction(FileSystem& files, std::string_view archive_path, ProgressMeter* progress) {
  try {
    ExtractionRun run(files, archive_path, progress);
    return run.run();
  } catch (const RunStopped& stopped) {
    return stopped.status;
  }
}

int run_command_line(FileSystem& files, int argc, const char* const* argv) {
  const Command command = parse_command_line(argc, argv);
  if (command.kind != CommandKind::extract) return answer_without_extracting(command);
  const std::unique_ptr<ProgressMeter> progress = progress_meter_for_error_stream();
  return run_extraction(files, command.archive_path, progress.get());
}

}  // namespace quarvel
