// The whole extraction run on an archive given as bytes, in a file system held
// in memory. After every input: nothing was touched outside the working
// directory, no file was left open, no output holds bytes that are not a
// contiguous range of the archive (converted images aside, which must then be
// BMP files), a fault of the machine was never followed by success, and the
// status is never the crash status.
//
// The ten leading header bytes mean nothing to the program, so the target
// takes its machine faults from them, and every input is an archive and a
// fault scenario at once:
//   'D' n16     the disk has n bytes of free space
//   'R' k       read number k fails with an I/O error
//   'S' k n16   before read number k the archive is cut to n bytes
//   'C' k       output number k cannot be created
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

#include "extract/extraction_driver.h"
#include "fuzz/targets/fuzz_targets.h"
#include "fuzz/targets/invariant.h"
#include "support/memory_file_system.h"
#include "support/run_status.h"

namespace quarvel::fuzzing {
namespace {

constexpr char kArchiveName[] = "archive.qvx";

bool is_range_of(const MemoryFileSystem::ByteVector& output, Bytes input) {
  if (output.empty()) return true;
  if (output.size() > input.size()) return false;
  return std::search(input.begin(), input.end(),
                     std::boyer_moore_horspool_searcher(output.begin(), output.end())) !=
         input.end();
}

// The structure of an uncompressed BMP file as the converters write it: the
// sizes in its headers agree with each other and with the file's length.
bool is_bmp_file(const MemoryFileSystem::ByteVector& bytes) {
  const Bytes file(bytes);
  if (!starts_with_text(file, "BM") || file.size() < 54) return false;
  const auto file_size = load_u32(file, 2);
  const auto pixel_offset = load_u32(file, 10);
  const auto info_size = load_u32(file, 14);
  const auto width = load_i32(file, 18);
  const auto height = load_i32(file, 22);
  const auto bits = load_u16(file, 28);
  if (*file_size != file.size() || *info_size < 40 || *width <= 0 || *height == 0) return false;
  if (*bits != 8 && *bits != 24 && *bits != 32) return false;
  const std::uint64_t stride =
      (std::uint64_t{static_cast<std::uint32_t>(*width)} * *bits / 8 + 3) & ~std::uint64_t{3};
  const auto rows = static_cast<std::uint64_t>(*height < 0 ? -std::int64_t{*height} : *height);
  return *pixel_offset <= file.size() && stride * rows == file.size() - *pixel_offset;
}

void install_fault(MemoryFileSystem& files, Bytes input) {
  const auto kind = load_u8(input, 0);
  const auto number = load_u8(input, 1);
  if (!kind || !number) return;
  switch (*kind) {
    case 'D':
      files.set_free_space(load_u16(input, 1).value_or(0));
      break;
    case 'R':
      files.set_read_hook([k = *number](const std::string&, std::uint64_t earlier) {
        return earlier == k ? host::error_io() : 0;
      });
      break;
    case 'S': {
      const std::uint64_t length = load_u16(input, 2).value_or(0);
      files.set_read_hook(
          [&files, k = *number, length](const std::string& path, std::uint64_t earlier) {
            if (earlier == k) {
              const auto* archive = files.find_file(path);
              if (archive != nullptr && archive->size() > length) files.resize_file(path, length);
            }
            return 0;
          });
      break;
    }
    case 'C':
      files.set_create_hook([k = *number](const std::string&, std::uint64_t earlier) {
        return earlier == k ? host::error_permission_denied() : 0;
      });
      break;
    default:
      break;
  }
}

}  // namespace

void fuzz_extraction(Bytes input) {
  MemoryFileSystem files;
  files.add_file(kArchiveName, MemoryFileSystem::ByteVector(input.begin(), input.end()));
  install_fault(files, input);

  const int status = run_extraction(files, kArchiveName);

  require(status == kStatusSuccess || status == kStatusFailure,
          "the run ended with status " + std::to_string(status));
  require(files.violations().empty(),
          files.violations().empty() ? "" : "a path outside the root: " + files.violations()[0]);
  require(files.open_handle_count() == 0, "a file was left open");
  const MemoryFileSystem::Counters& counters = files.counters();
  const bool machine_fault = counters.failed_creates > 0 || counters.failed_writes > 0 ||
                             counters.failed_reads > 0 || counters.short_reads > 0;
  require(!machine_fault || status == kStatusFailure, "a machine fault was followed by success");
  for (const auto& [path, bytes] : files.tree()) {
    if (path.ends_with('/') || is_range_of(bytes, input)) continue;
    require(path.ends_with(".bmp") && is_bmp_file(bytes),
            path + " holds bytes that are not a range of the archive");
  }
}

}  // namespace quarvel::fuzzing
