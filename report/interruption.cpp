#include "report/interruption.h"

#include <atomic>
#include <cstring>
#include <thread>

#include "base/run_status.h"
#include "report/messages.h"
#include "report/progress_meter.h"

namespace quarvel {
namespace {

// A slot is filled by the thread that owns it and armed only once its path is
// complete and its file open; the handler claims armed slots, and an owner
// that finds its slot claimed leaves it to the handler. Every step is one
// atomic exchange, so the handler never reads a path being changed and takes
// no lock. A slot being filled or whose file is being created holds the
// handler until it is armed or free again: its owner holds the requests to
// stop off its own thread meanwhile, so that the handler never waits for the
// thread it interrupted.
enum SlotState : int { kFree, kFilling, kCreating, kArmed, kClaimed };

struct Slot {
  std::atomic<int> state{kFree};
  FileHandle file = -1;
  // Directories made for the file, innermost last in `path`.
  std::size_t made_levels = 0;
  char path[GuardedOutput::kPathBytes] = {};
};

Slot slots[GuardedOutput::kSlots];
std::atomic<bool> interrupted{false};

bool claim(Slot& slot) {
  int armed = kArmed;
  return slot.state.compare_exchange_strong(armed, kClaimed);
}

bool settling(int state) {
  return state == kFilling || state == kCreating;
}

// Empty directories along the path of a removed file, innermost first, as
// many as were made for it.
void remove_made_directories(Slot& slot) {
  for (std::size_t level = 0; level < slot.made_levels; ++level) {
    char* separator = std::strrchr(slot.path, '/');
    if (separator == nullptr || separator == slot.path) return;
    *separator = '\0';
    host::remove_directory_for_stop(slot.path);
  }
}

// These run in a signal handler (or the console's event thread): calls that
// are safe there only.

// Whether any file was being written.
bool remove_files_being_written() {
  interrupted.store(true);
  // The writers that fail as their files go say nothing.
  silence_messages();
  bool removed[GuardedOutput::kSlots] = {};
  bool any = false;
  for (std::size_t i = 0; i < GuardedOutput::kSlots; ++i) {
    while (settling(slots[i].state.load())) std::this_thread::yield();
    if (!claim(slots[i])) continue;
    host::remove_for_stop(slots[i].path, slots[i].file);
    removed[i] = true;
    any = true;
  }
  // Only once every removed file is gone: files being written side by side
  // may share a directory made for one of them.
  for (std::size_t i = 0; i < GuardedOutput::kSlots; ++i) {
    if (removed[i]) remove_made_directories(slots[i]);
  }
  return any;
}

void say_interrupted(const char* request) {
  blank_progress_line_for_crash();
  host::write_error_stream("Interrupted (");
  host::write_error_stream(request);
  host::write_error_stream("); the files being written were removed\n");
}

void on_stop(const char* request) {
  remove_files_being_written();
  say_interrupted(request);
}

// The reader of standard output went away (`| head`): as quiet as its
// closing is, unless files of the run were removed.
void on_output_closed(const char* request) {
  if (remove_files_being_written()) say_interrupted(request);
}

// A free slot, now being filled, with its path and levels; kSlots when none
// is free.
std::size_t fill_slot(const std::string& path, FileHandle file, std::size_t made_levels) {
  for (std::size_t i = 0; i < GuardedOutput::kSlots; ++i) {
    int free = kFree;
    if (!slots[i].state.compare_exchange_strong(free, kFilling)) continue;
    std::memcpy(slots[i].path, path.data(), path.size());
    slots[i].path[path.size()] = '\0';
    slots[i].file = file;
    slots[i].made_levels = made_levels;
    return i;
  }
  return GuardedOutput::kSlots;
}

// Returns only once the work the run was for is done (another request
// claimed the stop first).
void stop_for_closed_output() {
  if (!host::claim_stop()) return;
  on_output_closed("standard output closed");
  host::exit_now(kStatusFailure);
}

}  // namespace

void remove_outputs_on_interruption() {
  host::install_stop_handlers(on_stop, on_output_closed);
  set_closed_output_stop(stop_for_closed_output);
}

GuardedOutput::GuardedOutput(const std::string& path, FileHandle file) {
  if (path.size() < kPathBytes) {
    host::mask_stop_requests_here();
    slot_ = fill_slot(path, file, 0);
    if (slot_ != kNone) slots[slot_].state.store(kArmed);
    host::unmask_stop_requests_here();
  }
  // A request that came meanwhile may have passed this slot before it was
  // armed: the file is removed here, and the handler ends the process.
  if (interrupted.load()) {
    if (slot_ != kNone && claim(slots[slot_])) host::remove_for_stop(slots[slot_].path, file);
    host::await_stop();
  }
}

GuardedOutput& GuardedOutput::operator=(GuardedOutput&& other) noexcept {
  if (this != &other) {
    release();
    slot_ = other.slot_;
    other.slot_ = kNone;
  }
  return *this;
}

HostResult<FileHandle> GuardedOutput::create_by(const std::string& path, std::size_t made_levels,
                                                Creator creator, const void* context) {
  release();
  if (path.size() >= kPathBytes) return creator(context);
  host::mask_stop_requests_here();
  const std::size_t slot = fill_slot(path, -1, made_levels);
  if (slot == kNone) {
    const HostResult<FileHandle> created = creator(context);
    host::unmask_stop_requests_here();
    return created;
  }
  slots[slot].state.store(kCreating);
  // A request that came first has passed this slot, or will not wait for it:
  // nothing is created.
  if (interrupted.load()) {
    slots[slot].state.store(kFree);
    host::unmask_stop_requests_here();
    host::await_stop();
  }
  const HostResult<FileHandle> created = creator(context);
  if (created.ok()) {
    slots[slot].file = created.value;
    slots[slot].state.store(kArmed);
    slot_ = slot;
  } else {
    slots[slot].state.store(kFree);
  }
  host::unmask_stop_requests_here();
  return created;
}

void GuardedOutput::release() {
  if (slot_ == kNone) return;
  int armed = kArmed;
  // Claimed: the handler is removing the file and ending the process.
  if (!slots[slot_].state.compare_exchange_strong(armed, kFree)) host::await_stop();
  slot_ = kNone;
}

}  // namespace quarvel
