#include "pack/entry_outputs.h"

#include <algorithm>

#include "engine_images/composition_converter.h"
#include "engine_images/graphics_converter.h"
#include "engine_images/graphics_format.h"
#include "extract/conversion_attempt.h"
#include "extract/output_placement.h"
#include "support/output_files.h"
#include "support/path_names.h"
#include "support/skip_reason.h"

namespace quarvel {
namespace {

// The outputs a conversion writes, kept in memory and placed as extraction
// places them; those it skips are kept without a path, and print nothing.
class RecordedOutput final : public OutputFiles {
 public:
  explicit RecordedOutput(const PreviewedEntry& entry) : entry_(entry) {}
  RecordedOutput(const RecordedOutput&) = delete;
  RecordedOutput& operator=(const RecordedOutput&) = delete;

  void write_file(std::string_view name, std::initializer_list<Bytes> pieces) override {
    ConvertedOutput output;
    output.host_path = place_converter_output(name);
    for (Bytes piece : pieces) output.image.insert(output.image.end(), piece.begin(), piece.end());
    // A later write under the same name replaces the earlier one, as on disk.
    if (output.host_path) {
      std::erase_if(outputs,
                    [&](const ConvertedOutput& o) { return o.host_path == output.host_path; });
    }
    outputs.push_back(std::move(output));
  }
  void skip_output(std::string_view, std::string_view) override { outputs.emplace_back(); }
  // The raw write of the whole entry, after the converters declined it.
  void write_raw(Bytes bytes) {
    std::erase_if(outputs,
                  [&](const ConvertedOutput& o) { return o.host_path == entry_.host_path; });
    outputs.push_back({entry_.host_path, {}, bytes});
  }
  void report_failed_member(std::string_view, std::uint32_t) override {}

  std::vector<ConvertedOutput> outputs;

 private:
  const PreviewedEntry& entry_;
};

}  // namespace

std::vector<PlannedOutput> outputs_by_headers(const PreviewedEntry& entry,
                                              const EntryReader& read) {
  return planned_outputs(entry.archive_path, entry.host_path, entry.record.data_size, read);
}

std::vector<ConvertedOutput> outputs_by_conversion(const PreviewedEntry& entry, Bytes bytes) {
  RecordedOutput recorded(entry);
  if (!attempt_conversion(recorded, entry.archive_path, bytes)) recorded.write_raw(bytes);
  // The images' views are made once they no longer move.
  for (ConvertedOutput& output : recorded.outputs) {
    if (output.bytes.empty()) output.bytes = output.image;
  }
  return std::move(recorded.outputs);
}

}  // namespace quarvel
