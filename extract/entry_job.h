// One file entry between its decision and its work: where it goes (decided
// in table order on the thread that walks the archive) and what is left to do
// (read, convert or copy, write), which may run on another thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/archive_format.h"
#include "output/output_policy.h"

namespace quarvel {

struct EntryJob {
  std::size_t index = 0;
  ArchiveEntry entry;
  EntryOutput target;
  // Whether the directories along its path were made when it was decided.
  bool directories_made = false;
};

// Buffers one thread reuses from entry to entry: the whole entry, and a
// chunk of a copy.
struct EntryBuffers {
  std::vector<std::uint8_t> entry;
  std::vector<std::uint8_t> chunk;
};

}  // namespace quarvel
