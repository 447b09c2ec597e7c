/*
 * Feeds the running pack's meter from static calls, which reach it through one file-wide pointer
 * that is set only when a meter exists.
 */
#include "pack/pack_progress.h"

namespace quarvel {
namespace {

// The pack that shows a line, if any; a pack runs on one thread.
PackProgress* running = nullptr;

}  // namespace

PackProgress::PackProgress(std::size_t total)
    : meter_(progress_meter_for_error_stream("files")), total_(total) {
  if (meter_ == nullptr) return;
  meter_->set_total(total);
  running = this;
}

PackProgress::~PackProgress() {
  // A pack without a meter never set the pointer and must not clear another's.
  if (running != this) return;
  running = nullptr;
}

void PackProgress::read(const std::string& path, std::uint64_t bytes, std::uint64_t done,
                        std::uint64_t size) {
  if (running == nullptr) return;
  running->bytes_ += bytes;
  running->meter_->writing(running->bytes_, path, done, size);
}

void PackProgress::file_read(const std::string& path) {
  if (running == nullptr || !running->counted_.insert(path).second) return;
  // The index starts at 0: the first distinct path gives 1 - 1.
  running->meter_->entry_done(running->counted_.size() - 1, running->total_, running->bytes_, path);
}

}  // namespace quarvel
