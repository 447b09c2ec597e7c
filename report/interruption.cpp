#include "report/interruption.h"

#include <atomic>
#include <cstring>

#include "base/run_status.h"
#include "report/progress_meter.h"

namespace quarvel {
namespace {

// A slot is filled by the thread that owns it and armed only once its path is
// complete; the handler claims armed slots, and an owner that finds its slot
// claimed leaves it to the handler. Every step is one atomic exchange, so the
// handler never reads a path being changed and takes no lock.
enum SlotState : int { kFree, kFilling, kArmed, kClaimed };

struct Slot {
  std::atomic<int> state{kFree};
  FileHandle file = -1;
  char path[GuardedOutput::kPathBytes] = {};
};

Slot slots[GuardedOutput::kSlots];
std::atomic<bool> interrupted{false};

bool claim(Slot& slot) {
  int armed = kArmed;
  return slot.state.compare_exchange_strong(armed, kClaimed);
}

// These run in a signal handler (or the console's event thread): calls that
// are safe there only.

// Whether any file was being written.
bool remove_files_being_written() {
  interrupted.store(true);
  bool removed = false;
  for (Slot& slot : slots) {
    if (!claim(slot)) continue;
    host::remove_for_stop(slot.path, slot.file);
    removed = true;
  }
  return removed;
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

}  // namespace

void remove_outputs_on_interruption() {
  host::install_stop_handlers(on_stop, on_output_closed);
}

void stop_for_closed_output() {
  if (!host::claim_stop()) return;
  on_output_closed("standard output closed");
  host::exit_now(kStatusFailure);
}

bool run_interrupted() {
  return interrupted.load(std::memory_order_relaxed);
}

GuardedOutput::GuardedOutput(const std::string& path, FileHandle file) {
  if (path.size() < kPathBytes) {
    for (std::size_t i = 0; i < kSlots; ++i) {
      int free = kFree;
      if (!slots[i].state.compare_exchange_strong(free, kFilling)) continue;
      std::memcpy(slots[i].path, path.data(), path.size());
      slots[i].path[path.size()] = '\0';
      slots[i].file = file;
      slots[i].state.store(kArmed);
      slot_ = i;
      break;
    }
  }
  // A request that came meanwhile may have passed this slot before it was
  // armed: the file is removed here, and the handler ends the process.
  if (interrupted.load()) {
    if (slot_ != kNone && claim(slots[slot_])) host::remove_for_stop(slots[slot_].path, file);
    host::await_stop();
  }
}

void GuardedOutput::release() {
  if (slot_ == kNone) return;
  int armed = kArmed;
  // Claimed: the handler is removing the file and ending the process.
  if (!slots[slot_].state.compare_exchange_strong(armed, kFree)) host::await_stop();
  slot_ = kNone;
}

}  // namespace quarvel
