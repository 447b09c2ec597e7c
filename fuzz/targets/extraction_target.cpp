// The whole extraction run on an archive given as bytes, in a file system held
// in memory. After every input: nothing was touched outside the working
// directory, no file was left open, no output holds bytes that are not a
// contiguous range of the archive (converted images aside, which must then be
// BMP files), a fault of the machine was never followed by success, and the
// status is never the crash status. Without a fault, the pipeline on three
// threads gives the same tree, messages and status as the one-thread run.
//
// The ten leading header bytes mean nothing to the program, so the target
// takes its machine faults from them, and every input is an archive and a
// fault scenario at once:
//   'D' n16     the disk has n bytes of free space
//   'R' k       read number k fails with an I/O error
//   'S' k n16   before read number k the archive is cut to n bytes
//   'C' k       output number k cannot be created
#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <string_view>

#include "base/run_status.h"
#include "extract/extraction_driver.h"
#include "fuzz/targets/bmp_shape.h"
#include "fuzz/targets/fuzz_targets.h"
#include "fuzz/targets/image_output.h"
#include "fuzz/targets/invariant.h"
#include "report/messages.h"
#include "tools/testkit/locked_file_system.h"
#include "tools/testkit/memory_file_system.h"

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

// A run that stopped ends its messages with the stop's "Could not ..." line.
bool stopped(std::string_view messages) {
  if (messages.empty()) return false;
  messages.remove_suffix(1);
  const std::size_t line = messages.rfind('\n');
  return messages.substr(line == std::string_view::npos ? 0 : line + 1).starts_with("Could not ");
}

// The first path whose presence or bytes differ between the two trees, or
// nothing. After a stop the pipeline may keep later entries whose work was
// under way, complete: files the one-thread tree lacks, and the directories
// holding them, but never an empty directory.
std::string tree_difference(const MemoryFileSystem& one, const MemoryFileSystem& other,
                            bool after_a_stop) {
  const auto& a = one.tree();
  const auto& b = other.tree();
  for (const auto& [path, bytes] : a) {
    const auto found = b.find(path);
    if (found == b.end()) return path + " only in the one-thread tree";
    if (found->second != bytes) {
      return path + " holds " + std::to_string(bytes.size()) + " bytes on one thread, " +
             std::to_string(found->second.size()) + " on three";
    }
  }
  const auto holds_a_later_file = [&](const std::string& directory) {
    for (auto below = b.upper_bound(directory); below != b.end(); ++below) {
      if (!below->first.starts_with(directory)) return false;
      if (!below->first.ends_with('/') && !a.contains(below->first)) return true;
    }
    return false;
  };
  for (const auto& [path, bytes] : b) {
    if (a.contains(path)) continue;
    if (after_a_stop && (!path.ends_with('/') || holds_a_later_file(path))) continue;
    return path + " only in the pipeline's tree";
  }
  return {};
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
        return earlier == k ? EIO : 0;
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
        return earlier == k ? EACCES : 0;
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
  // Room for a few big images: a header that describes a 4 GiB picture
  // costs a refused write, not 4 GiB of memory.
  files.set_free_space(kFuzzDiskSpace);
  install_fault(files, input);

  std::string messages;
  const int status = [&] {
    const MessageCapture capture(messages);
    return run_extraction(files, kArchiveName);
  }();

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
    require(path.ends_with(".bmp") && bmp_shape(bytes, counters.failed_writes > 0),
            path + " holds bytes that are not a range of the archive");
  }

  // Faults strike the n-th read or write, which the pipeline orders
  // differently; without one both modes must agree exactly.
  if (machine_fault || input.empty() ||
      std::string_view("DRSC").find(static_cast<char>(input[0])) != std::string_view::npos) {
    return;
  }
  MemoryFileSystem parallel_files;
  parallel_files.add_file(kArchiveName, MemoryFileSystem::ByteVector(input.begin(), input.end()));
  parallel_files.set_free_space(kFuzzDiskSpace);
  testkit::LockedFileSystem locked(parallel_files);
  std::string parallel_messages;
  const int parallel_status = [&] {
    const MessageCapture capture(parallel_messages);
    return run_extraction(locked, kArchiveName, nullptr, 3);
  }();
  if (parallel_status != status || parallel_messages != messages) {
    require(false, "the pipeline ended with status " + std::to_string(parallel_status) +
                       ", one thread with " + std::to_string(status) +
                       "; their messages:\n--- one thread\n" + messages + "--- three threads\n" +
                       parallel_messages);
  }
  const std::string difference = tree_difference(files, parallel_files, stopped(messages));
  if (!difference.empty()) {
    require(false,
            "the pipeline left another tree: " + difference + "\nafter the messages:\n" + messages);
  }
  require(parallel_files.open_handle_count() == 0, "the pipeline left a file open");
}

}  // namespace quarvel::fuzzing
