// One file entry between its decision and its work: where it goes (decided
// in table order on the thread that walks the archive) and what is left to do
// (read, convert or copy, write), which may run on another thread. Also the
// whole contract between the pipeline and that work (`EntryWork`): what the
// work is handed, what it may ask, and how it gives an entry back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/archive_format.h"
#include "host/host.h"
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

// Thrown by the work of an entry that defers shortages, when it ran short of
// memory that other work in flight may be holding, or must give way to an
// earlier entry that is to be done again alone (`kind` none): its work is to
// be done again later, alone. Its other shortages (std::bad_alloc, and the
// RunStopped of a host error that host::shortage_of names) mean the same.
struct EntryShortage {
  host::Shortage kind;
};

// What the work of one entry is handed by the thread that does it. As it
// stands it is the work done alone (the one-thread run, or an entry done
// again alone): shortages are the entry's own to report, and memory is
// there to be had. A pipeline's worker hands its own, which defers
// shortages and asks the pipeline's budget.
class EntryWork {
 public:
  explicit EntryWork(EntryBuffers& buffers) : buffers_(buffers) {}
  virtual ~EntryWork() = default;
  EntryWork(const EntryWork&) = delete;
  EntryWork& operator=(const EntryWork&) = delete;

  // The thread's buffers, for this entry to use and leave for the next.
  EntryBuffers& buffers() { return buffers_; }
  // Whether a shortage is given back (EntryShortage, std::bad_alloc or the
  // RunStopped of a host error, what the entry made left standing) rather
  // than skipping the output or stopping the run.
  virtual bool defers_shortages() const { return false; }
  // Called before the work allocates `bytes` more (the pixel arrays its
  // images need at once); returns once they may be had. May throw
  // EntryShortage when shortages are deferred.
  virtual void reserve_memory(std::uint64_t bytes) { static_cast<void>(bytes); }

 private:
  EntryBuffers& buffers_;
};

}  // namespace quarvel
