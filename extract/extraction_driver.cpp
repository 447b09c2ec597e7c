#include "extract/extraction_driver.h"

#include <new>
#include <string>

#include "extract/archive_file.h"
#include "extract/command_line.h"
#include "extract/containment.h"
#include "extract/conversion_attempt.h"
#include "extract/directory_stack.h"
#include "extract/output_tree.h"
#include "support/host_names.h"
#include "support/limits.h"
#include "support/messages.h"
#include "support/progress_meter.h"
#include "support/run_status.h"

namespace quarvel {
namespace {

class ExtractionRun {
 public:
  ExtractionRun(FileSystem& files, std::string_view archive_path, ProgressMeter* progress)
      : archive_(files, archive_path),
        output_(files),
        stack_(kMaxOutputPathBytes),
        progress_(progress) {}

  int run() {
    for (std::size_t index = 0; index < archive_.entry_count(); ++index) visit_entry(index);
    return status_;
  }

 private:
  void skip(const char* format, const std::string& what) {
    report(format, what.c_str());
    status_ = kStatusFailure;
  }

  std::string describe_entry(std::size_t index) const {
    return archive_.path() + ": entry " + std::to_string(index);
  }

  void visit_entry(std::size_t index) {
    const EntryName name = archive_.name(index);
    if (name.lookup == NameLookup::outside_block) {
      return skip("%s: name lies outside the name block, skipped\n", describe_entry(index));
    }
    if (name.lookup == NameLookup::unterminated) {
      return skip("%s: name has no end inside the name block, skipped\n", describe_entry(index));
    }
    const std::uint8_t kind = name.bytes.empty() ? 0 : static_cast<std::uint8_t>(name.bytes[0]);
    if (kind == kPopMarker) return stack_.pop();
    if (kind == kPushMarker) return stack_.push(name.bytes.substr(1));
    extract_file(index, name.bytes);
  }

  void extract_file(std::size_t index, std::string_view name) {
    const ArchiveEntry entry = archive_.entry(index);
    if (!stack_.join_fits(name)) {
      return skip("%s: output path longer than 4095 bytes, skipped\n", describe_entry(index));
    }
    const std::string joined = stack_.join_path(name);
    const ContainedPath contained = contain_output_path(joined);
    const std::string host_path = archive_path_to_host(contained.path);
    if (contained.verdict == Containment::parent_reference) {
      return skip("%s: path leads outside the working directory, skipped\n",
                  archive_path_to_host(joined));
    }
    if (host_path.size() > kMaxOutputPathBytes) {
      return skip("%s: output path longer than 4095 bytes, skipped\n", describe_entry(index));
    }
    if (!archive_.data_inside_file(entry)) {
      return skip("%s: data run past the end of the archive, skipped\n", host_path);
    }
    if (contained.verdict == Containment::reduced_absolute && !warned_absolute_) {
      warned_absolute_ = true;
      report(
          "%s: absolute path, extracted below the working directory as %s"
          " (further absolute paths likewise)\n",
          archive_path_to_host(joined).c_str(), host_path.c_str());
    }

    std::unique_ptr<std::uint8_t[]> data;
    try {
      data = archive_.read_data(entry);
    } catch (const std::bad_alloc&) {
      return skip("%s: not enough memory to hold the entry, skipped\n", host_path);
    }
    const Bytes bytes(data.get(), entry.data_size);
    output_.make_path(contained.path);
    if (!attempt_conversion(output_, contained.path, bytes)) {
      output_.write_file(contained.path, {bytes});
    }
    if (progress_ != nullptr) {
      progress_->entry_done(index, archive_.entry_count(), entry.data_size, host_path);
    }
  }

  ArchiveFile archive_;
  OutputTree output_;
  DirectoryStack stack_;
  ProgressMeter* progress_;
  int status_ = kStatusSuccess;
  bool warned_absolute_ = false;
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
