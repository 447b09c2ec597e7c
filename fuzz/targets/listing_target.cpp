// What the lister and the packer say extraction writes for each entry, from
// the record headers alone, against what the conversion attempt writes, on an
// archive given as bytes (held in memory). After every input, for every entry
// extraction takes: the outputs the conversion writes are the ones the
// headers name, except where an image the headers take fails to decode,
// which extraction then writes raw under the entry's own path; and the
// headers never name an output the conversion could not write.
#include <set>
#include <string>
#include <vector>

#include "archive/archive_file.h"
#include "base/run_status.h"
#include "convert/conversion_attempt.h"
#include "convert/entry_outputs.h"
#include "convert/extraction_preview.h"
#include "fuzz/targets/fuzz_targets.h"
#include "fuzz/targets/invariant.h"
#include "tools/testkit/memory_file_system.h"

namespace quarvel::fuzzing {
namespace {

constexpr std::uint64_t kLargestReplayedConversion = std::uint64_t{64} << 20;

}  // namespace

void fuzz_listing(Bytes input) {
  MemoryFileSystem files;
  files.add_file("archive.qvx", MemoryFileSystem::ByteVector(input.begin(), input.end()));
  try {
    const ArchiveFile archive(files, "archive.qvx");
    preview_extraction(archive, [&](const PreviewedEntry& entry) {
      if (entry.skip_reason) return;
      // The data lie inside the input (the preview skips any other entry), so
      // they fit in memory as the input does.
      std::vector<std::uint8_t> data(entry.record.data_size);
      archive.read_exactly(entry.record.data_offset, data);
      const Bytes bytes(data);
      // The fuzzing build lowers the largest image the buffer takes; the
      // corpus replayed by the tests' build would decode images of
      // gigabytes, which under the thread sanitizer take several times that.
      if (conversion_memory(bytes) > kLargestReplayedConversion) return;

      std::set<std::string> planned;
      for (const PlannedOutput& output : outputs_by_headers(entry, reader_of(bytes))) {
        if (output.host_path) planned.insert(*output.host_path);
      }
      std::set<std::string> written;
      try {
        for (const ConvertedOutput& output : outputs_by_conversion(entry, bytes)) {
          if (output.host_path) written.insert(*output.host_path);
        }
      } catch (const ImageShortOfMemory&) {
        // A 32-bit process has no room for the largest images: the listing
        // names them all the same.
        require(sizeof(void*) < 8, "an image within the replay's bound did not fit in memory");
        return;
      }
      if (planned == written) return;
      require(entry.raw_skip || written.contains(entry.host_path),
              "the outputs differ from the listing's and the entry was not written raw");
      for (const std::string& path : written) {
        require(path == entry.host_path || planned.contains(path),
                "the conversion wrote an output the listing does not name");
      }
    });
  } catch (const RunStopped&) {
    // A malformed header or table: extraction stops there too.
  }
}

}  // namespace quarvel::fuzzing
