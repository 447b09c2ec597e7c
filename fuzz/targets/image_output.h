// Where the image fuzz targets write: a file system in memory with room for
// a few big images, so that a header describing a 4 GiB picture costs a
// refused write (the full-disk path) rather than 4 GiB of memory.
#pragma once

#include <cerrno>
#include <cstdint>

#include "programs/bmpcopy/user_output_files.h"
#include "tools/testkit/memory_file_system.h"

namespace quarvel::fuzzing {

inline constexpr std::uint64_t kFuzzDiskSpace = std::uint64_t{1} << 20;

struct ImageOutput {
  ImageOutput() { files.set_free_space(kFuzzDiskSpace); }
  bool disk_was_full() const { return files.counters().failed_writes > 0; }

  MemoryFileSystem files;
  UserOutputFiles output{files};
};

}  // namespace quarvel::fuzzing
