#include "extract/extraction_pipeline.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "base/run_status.h"
#include "report/messages.h"
#include "text/case_folding.h"

namespace quarvel {
namespace {

// Every output of an entry lies in its directory and begins with its name up
// to the first "." or "+" (converters add "+..." parts and ".bmp" or ".png"
// to the name less its extension; a raw file keeps its name), and so does
// every name a directory along a later entry's path is made under. Two
// entries whose keys differ can therefore never write the same path, nor one
// a file where the other makes a directory; entries with the same key are
// done in table order.
//
// Keys are compared with case folded as a host that ignores case folds it
// (Windows makes "PIC.bmp" and "pic.bmp", or "Ａ.txt" and "ａ.txt", one
// file), on every host, since a POSIX host can write to such a file system
// too: folding more than a host does only makes more entries wait, never
// fewer.
std::string output_key(const std::string& host_path) {
  const std::size_t slash = host_path.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t stop = host_path.find_first_of(".+", start);
  return fold_case(std::string_view(host_path).substr(0, stop));
}

}  // namespace

ExtractionPipeline::ExtractionPipeline(std::size_t workers, std::size_t entry_count,
                                       Perform perform, Done done)
    : perform_(std::move(perform)), done_(std::move(done)) {
  host::economise_thread_reservations();
  threads_.reserve(workers);
  // A host that starts fewer threads than asked (a limit of processes or of
  // memory) leaves the work to those it started.
  for (std::size_t i = 0; i < workers; ++i) {
    try {
      threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  if (threads_.empty()) return;
  try {
    slots_.resize(entry_count);
  } catch (const std::bad_alloc&) {
    // No room to follow the entries: the run goes without the pipeline.
    stop_workers();
  }
}

ExtractionPipeline::~ExtractionPipeline() {
  stop_workers();
}

void ExtractionPipeline::stop_workers() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
}

void ExtractionPipeline::decided_without_work(std::size_t index) {
  {
    const std::lock_guard lock(mutex_);
    mark_markers_before(index);
    slots_[index].stage = Stage::done;
  }
  write_ready_messages();
}

void ExtractionPipeline::stopped_deciding(std::size_t index, int status) {
  {
    const std::lock_guard lock(mutex_);
    mark_markers_before(index);
    Slot& slot = slots_[index];
    slot.stage = Stage::done;
    slot.stopped = true;
    slot.status = status;
    if (!first_stop_ || index < *first_stop_) first_stop_ = index;
  }
  write_ready_messages();
}

void ExtractionPipeline::mark_markers_before(std::size_t index) {
  // The walk hands out files only; the markers between them have no work
  // and nothing to say.
  for (; next_decided_ < index; ++next_decided_) slots_[next_decided_].stage = Stage::done;
  next_decided_ = std::max(next_decided_, index + 1);
}

void ExtractionPipeline::submit(EntryJob job) {
  const std::size_t index = job.index;
  Slot& slot = slots_[index];
  {
    const std::lock_guard lock(mutex_);
    mark_markers_before(index);
  }
  slot.decided_length = slot.messages.size();
  std::string key = output_key(job.target.host_path());
  // Its data (and, once its work knows them, its images) while it is worked
  // on; its paths until its messages are written.
  const std::uint64_t work_bytes = std::min<std::uint64_t>(job.entry.data_size, kBudgetBytes);
  const std::uint64_t path_bytes = sizeof(EntryJob) + job.target.held_bytes() + key.capacity();
  slot.job = std::make_unique<EntryJob>(std::move(job));
  slot.job->target.defer_shortages(true);
  if (!keys_seen_.insert(std::hash<std::string>{}(key)).second) {
    // An earlier entry of this run may have written one of this entry's
    // paths. Replacing that output is only right once every earlier entry is
    // known to be done without a stop: had one stopped the run, the earlier
    // output must stay as it is, and a failure of this entry would otherwise
    // remove it.
    dispatch();
    Lock lock(mutex_);
    wait_deciding(lock, [&] { return jobs_in_flight_ == 0; });
    if (first_stop_) {
      slot.stage = Stage::done;
      return;
    }
  }
  // An entry handed over earlier that could write one of this entry's paths
  // is done first; one in the batch being filled comes before it there.
  wait_for_key(key);
  for (;;) {
    write_ready_messages();
    Lock lock(mutex_);
    const bool idle = jobs_in_flight_ == 0 && filling_.entries.empty();
    if (idle || bytes_in_flight_ + filling_.bytes + work_bytes + path_bytes <= kBudgetBytes) break;
    if (!filling_.entries.empty()) {
      lock.unlock();
      dispatch();
      continue;
    }
    const std::uint64_t held = bytes_in_flight_;
    wait_deciding(lock, [&] { return bytes_in_flight_ != held || jobs_in_flight_ == 0; });
  }
  slot.work_bytes = work_bytes;
  slot.path_bytes = path_bytes;
  add_directory_to_batch(DirectorySchedule::directory_of(slot.job->target.host_path()));
  ++keys_filling_[key];
  slot.key = std::move(key);
  filling_.entries.push_back(index);
  filling_.bytes += work_bytes + path_bytes;
  if (filling_.entries.size() >= kBatchEntries || filling_.bytes >= kBatchBytes) dispatch();
  write_ready_messages();
}

void ExtractionPipeline::add_directory_to_batch(std::string_view directory) {
  if (DirectorySchedule::ends_batch(filling_.entries.size(), filling_directory_, directory)) {
    dispatch();
  }
  if (filling_.directories.empty() || directory != filling_directory_) {
    filling_directory_.assign(directory);
    filling_.directories.push_back(DirectorySchedule::identify(directory));
  }
}

void ExtractionPipeline::before_making(const std::string& directory) {
  const std::string key = output_key(directory);
  if (keys_filling_.count(key) != 0) dispatch();
  wait_for_key(key);
}

void ExtractionPipeline::wait_for_key(const std::string& key) {
  Lock lock(mutex_);
  wait_deciding(lock, [&] { return keys_in_flight_.count(key) == 0; });
}

bool ExtractionPipeline::stopped() const {
  const std::lock_guard lock(mutex_);
  return first_stop_.has_value();
}

void ExtractionPipeline::dispatch() {
  if (filling_.entries.empty()) return;
  {
    Lock lock(mutex_);
    const std::size_t waiting_limit = kWaitingBatchesPerWorker * threads_.size();
    wait_deciding(lock, [&] { return queue_.size() < waiting_limit; });
    for (const std::size_t index : filling_.entries) {
      Slot& slot = slots_[index];
      ++keys_in_flight_[slot.key];
      slot.stage = Stage::waiting;
    }
    bytes_in_flight_ += filling_.bytes;
    jobs_in_flight_ += filling_.entries.size();
    queue_.push_back(std::move(filling_));
  }
  filling_ = Batch{};
  keys_filling_.clear();
  work_ready_.notify_one();
}

void ExtractionPipeline::work() {
  Lock lock(mutex_);
  for (;;) {
    // While entries wait to be done alone, nothing new is begun.
    work_ready_.wait(
        lock, [&] { return closing_ || (!queue_.empty() && deferred_.empty() && !redoing_); });
    if (queue_.empty()) return;
    const std::size_t chosen = schedule_.pick(
        queue_, [](const Batch& waiting) -> const auto& { return waiting.directories; });
    const Batch batch = std::move(queue_[chosen]);
    queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(chosen));
    schedule_.begin(batch.directories);
    ++running_;
    EntryBuffers buffers;
    if (!idle_buffers_.empty()) {
      buffers = std::move(idle_buffers_.back());
      idle_buffers_.pop_back();
    }
    for (const std::size_t index : batch.entries) perform_on_worker(index, buffers, lock);
    schedule_.end(batch.directories);
    --running_;
    idle_buffers_.push_back(std::move(buffers));
    work_done_.notify_all();
  }
}

void ExtractionPipeline::perform_on_worker(std::size_t index, EntryBuffers& buffers, Lock& lock) {
  Slot& slot = slots_[index];
  if (first_stop_ && *first_stop_ < index) {
    // An entry after the one that stopped the run is left absent.
    complete(index);
    return;
  }
  if (!deferred_.empty() && index > *deferred_.begin()) {
    // It comes after an entry that is to be done again alone.
    defer(index, host::Shortage::none);
    return;
  }
  slot.stage = Stage::running;
  EntryJob& job = *slot.job;
  lock.unlock();
  std::optional<host::Shortage> shortage;
  try {
    const MessageCapture capture(slot.messages);
    perform_(job, buffers);
  } catch (const EntryShortage& short_of) {
    shortage = short_of.kind;
  } catch (const std::bad_alloc&) {
    shortage = host::Shortage::memory;
  } catch (const RunStopped& stop) {
    if (const host::Shortage kind = host::shortage_of(stop.error); kind != host::Shortage::none) {
      shortage = kind;
    } else {
      slot.stopped = true;
      slot.status = stop.status;
    }
  }
  // Done again later, it says everything afresh (and cuts what it wrote
  // when it opens it again).
  if (shortage) slot.messages.resize(slot.decided_length);
  lock.lock();
  if (shortage) {
    defer(index, *shortage);
    return;
  }
  if (slot.stopped && (!first_stop_ || index < *first_stop_)) first_stop_ = index;
  slot.performed = !slot.stopped;
  complete(index);
  work_done_.notify_all();
}

void ExtractionPipeline::complete(std::size_t index) {
  Slot& slot = slots_[index];
  slot.stage = Stage::done;
  --jobs_in_flight_;
  const auto found = keys_in_flight_.find(slot.key);
  if (--found->second == 0) keys_in_flight_.erase(found);
  std::string().swap(slot.key);
  end_work(index);
}

void ExtractionPipeline::end_work(std::size_t index) {
  Slot& slot = slots_[index];
  bytes_in_flight_ -= slot.work_bytes;
  slot.work_bytes = 0;
}

void ExtractionPipeline::defer(std::size_t index, host::Shortage kind) {
  slots_[index].stage = Stage::deferred;
  deferred_.insert(index);
  if (kind == host::Shortage::space && (!space_short_from_ || index < *space_short_from_)) {
    space_short_from_ = index;
  }
  end_work(index);
  work_done_.notify_all();
}

std::optional<std::size_t> ExtractionPipeline::earliest_running() {
  while (first_not_done_ < slots_.size() && slots_[first_not_done_].stage == Stage::done) {
    ++first_not_done_;
  }
  // Entries are handed over in table order, so every one in flight comes
  // before the first not yet decided.
  for (std::size_t index = first_not_done_; index < slots_.size(); ++index) {
    if (slots_[index].stage == Stage::running) return index;
    if (slots_[index].stage == Stage::undecided) break;
  }
  return std::nullopt;
}

void ExtractionPipeline::reserve_memory(std::size_t index, std::uint64_t bytes) {
  if (bytes == 0) return;
  Lock lock(mutex_);
  // Done alone, it shares the memory with nobody.
  if (redoing_) return;
  const std::uint64_t counted = std::min(bytes, kBudgetBytes);
  for (;;) {
    if (!deferred_.empty() && index > *deferred_.begin()) {
      throw EntryShortage{host::Shortage::none};
    }
    if (bytes_in_flight_ + counted <= kBudgetBytes || earliest_running() == index) break;
    work_done_.wait(lock);
  }
  slots_[index].work_bytes += counted;
  bytes_in_flight_ += counted;
}

template <typename Ready>
void ExtractionPipeline::wait_deciding(Lock& lock, Ready ready) {
  for (;;) {
    if (ready()) return;
    if (redo_due()) {
      redo_deferred(lock);
      continue;
    }
    work_done_.wait(lock);
  }
}

void ExtractionPipeline::redo_deferred(Lock& lock) {
  redoing_ = true;
  // What idle workers keep would be memory the entries below lack.
  idle_buffers_.clear();
  struct Redo {
    std::size_t index;
    bool in_flight;
  };
  std::vector<Redo> redo;
  for (const std::size_t index : deferred_) redo.push_back({index, true});
  deferred_.clear();
  // After a shortage of disk space, the entry that found no room and every
  // later one that wrote in the meantime took room that a one-thread run
  // would only fill after it: their files are cut, and those done are done
  // again after it.
  std::vector<std::size_t> emptied;
  if (space_short_from_) {
    const std::size_t end = first_stop_ ? *first_stop_ : slots_.size();
    for (std::size_t index = *space_short_from_; index < end; ++index) {
      Slot& slot = slots_[index];
      if (!slot.job || (slot.stage != Stage::deferred && !slot.performed)) continue;
      emptied.push_back(index);
      if (slot.stage == Stage::done) {
        slot.performed = false;
        slot.stage = Stage::deferred;
        slot.messages.resize(slot.decided_length);
        redo.push_back({index, false});
      }
    }
    space_short_from_.reset();
  }
  lock.unlock();
  for (const std::size_t index : emptied) slots_[index].job->target.empty_files();
  std::sort(redo.begin(), redo.end(),
            [](const Redo& a, const Redo& b) { return a.index < b.index; });
  EntryBuffers buffers;
  for (const Redo& entry : redo) {
    Slot& slot = slots_[entry.index];
    lock.lock();
    const bool after_stop = first_stop_ && *first_stop_ < entry.index;
    lock.unlock();
    std::optional<int> stop;
    if (!after_stop) {
      slot.job->target.defer_shortages(false);
      try {
        const MessageCapture capture(slot.messages);
        perform_(*slot.job, buffers);
      } catch (const RunStopped& stopped) {
        stop = stopped.status;
      }
    }
    lock.lock();
    slot.performed = !after_stop && !stop;
    if (stop) {
      slot.stopped = true;
      slot.status = *stop;
      if (!first_stop_ || entry.index < *first_stop_) first_stop_ = entry.index;
    }
    if (entry.in_flight) {
      complete(entry.index);
    } else {
      slot.stage = Stage::done;
    }
    lock.unlock();
  }
  lock.lock();
  redoing_ = false;
  work_ready_.notify_all();
  work_done_.notify_all();
}

void ExtractionPipeline::write_ready_messages() {
  for (;;) {
    std::size_t index = 0;
    {
      const std::lock_guard lock(mutex_);
      const std::size_t last = first_stop_ ? *first_stop_ + 1 : slots_.size();
      if (next_message_ >= last || slots_[next_message_].stage != Stage::done) return;
      index = next_message_++;
      // Its job goes with its messages.
      bytes_in_flight_ -= slots_[index].path_bytes;
      slots_[index].path_bytes = 0;
    }
    announce(index);
  }
}

void ExtractionPipeline::announce(std::size_t index) {
  Slot& slot = slots_[index];
  write_messages(slot.messages);
  std::string().swap(slot.messages);
  if (!slot.job) return;
  if (slot.performed && done_) done_(index, slot.job->target);
  slot.job.reset();
}

int ExtractionPipeline::finish() {
  dispatch();
  {
    Lock lock(mutex_);
    wait_deciding(lock, [&] { return jobs_in_flight_ == 0; });
  }
  stop_workers();

  // Every entry is done or was never decided: write the messages up to the
  // entry that stopped the run, in table order.
  const std::size_t last = first_stop_ ? *first_stop_ + 1 : slots_.size();
  for (; next_message_ < last; ++next_message_) announce(next_message_);
  if (!first_stop_) return kStatusSuccess;
  // After it, what is not complete is left absent, with the directories
  // made for it: the last first, so that a directory goes after what later
  // entries put in it.
  for (std::size_t index = slots_.size() - 1; index > *first_stop_; --index) {
    const Slot& slot = slots_[index];
    if (slot.job && !slot.performed) slot.job->target.abandon();
  }
  return slots_[*first_stop_].status;
}

}  // namespace quarvel
