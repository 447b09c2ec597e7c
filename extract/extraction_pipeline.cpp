#include "extract/extraction_pipeline.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "base/run_status.h"
#include "names/folded_path.h"
#include "report/messages.h"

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
// fewer. A key is kept as a hash of the folded name, for the same reason: two
// that collide only make an entry wait, and a lookup under the pipeline's
// lock costs no walk over a path of kilobytes.
//
// A path names the same place whatever empty or "." components it holds
// ("a//b" and "./a/./b" are "a/b"), and entries' paths keep theirs: the key is
// taken over the path without them (names/folded_path.h, which the packer
// uses to tell which entry's output a file is).
std::size_t output_key(std::string_view host_path) {
  std::string path = folded_path_key(host_path);
  const std::size_t slash = path.rfind('/');
  const std::size_t stem = path.find_first_of(".+", slash == std::string::npos ? 0 : slash + 1);
  if (stem != std::string::npos) path.resize(stem);
  return std::hash<std::string>{}(path);
}

}  // namespace

// What a worker hands the work of each entry of its batch: shortages come
// back to the pipeline, and memory for images is asked of its budget.
class ExtractionPipeline::WorkerTurn final : public EntryWork {
 public:
  WorkerTurn(ExtractionPipeline& pipeline, EntryBuffers& buffers,
             std::vector<std::size_t>& finished)
      : EntryWork(buffers), pipeline_(pipeline), finished_(finished) {}

  bool defers_shortages() const override { return true; }
  void reserve_memory(std::uint64_t bytes) override {
    pipeline_.reserve_memory(index, bytes, finished_);
  }

  // The entry being worked on.
  std::size_t index = 0;

 private:
  ExtractionPipeline& pipeline_;
  // The entries of the batch done so far and not yet told of.
  std::vector<std::size_t>& finished_;
};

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
  std::size_t ready = 0;
  {
    const std::lock_guard lock(mutex_);
    mark_markers_before(index);
    slots_[index].stage = Stage::done;
    ready = take_ready_messages();
  }
  announce_until(ready);
}

void ExtractionPipeline::stopped_deciding(std::size_t index, int status) {
  std::size_t ready = 0;
  {
    const std::lock_guard lock(mutex_);
    mark_markers_before(index);
    Slot& slot = slots_[index];
    slot.stage = Stage::done;
    note_stop(index, status);
    ready = take_ready_messages();
  }
  announce_until(ready);
}

void ExtractionPipeline::mark_markers_before(std::size_t index) {
  // The walk hands out files only; the markers between them have no work
  // and nothing to say.
  for (; next_decided_ < index; ++next_decided_) slots_[next_decided_].stage = Stage::done;
  next_decided_ = std::max(next_decided_, index + 1);
}

void ExtractionPipeline::note_stop(std::size_t index, int status) {
  Slot& slot = slots_[index];
  slot.stopped = true;
  slot.status = status;
  if (!first_stop_ || index < *first_stop_) {
    first_stop_ = index;
    stop_index_.store(index);
  }
}

void ExtractionPipeline::submit(EntryJob job) {
  const std::size_t index = job.index;
  Slot& slot = slots_[index];
  slot.decided_length = slot.messages.size();
  const std::size_t key = output_key(job.target.host_path());
  // Its data (and, once its work knows them, its images) while it is worked
  // on; its paths until its messages are written.
  const std::uint64_t work_bytes = std::min<std::uint64_t>(job.entry.data_size, kBudgetBytes);
  const std::uint64_t path_bytes = sizeof(EntryJob) + job.target.held_bytes();
  slot.job = std::make_unique<EntryJob>(std::move(job));
  // An earlier entry of this run may have written one of this entry's paths.
  // Replacing that output is only right once every earlier entry is known to
  // be done without a stop: had one stopped the run, the earlier output must
  // stay as it is, and a failure of this entry would otherwise remove it.
  const bool key_seen = !keys_seen_.insert(key).second;
  if (key_seen) dispatch();
  std::size_t ready = 0;
  {
    // One hold of the lock in the common case: every worker takes it too.
    Lock lock(mutex_);
    mark_markers_before(index);
    if (key_seen) {
      wait_deciding(lock, [&] { return jobs_in_flight_ == 0; });
      if (first_stop_) {
        slot.stage = Stage::done;
        ready = take_ready_messages();
        lock.unlock();
        announce_until(ready);
        return;
      }
    }
    // An entry handed over earlier that could write one of this entry's
    // paths is done first; one in the batch being filled comes before it
    // there.
    wait_deciding(lock, [&] { return keys_in_flight_.count(key) == 0; });
    for (;;) {
      ready = take_ready_messages();
      const bool idle = jobs_in_flight_ == 0 && filling_.entries.empty();
      if (idle || bytes_in_flight_ + filling_.bytes + work_bytes + path_bytes <= kBudgetBytes) {
        break;
      }
      if (!filling_.entries.empty() || ready > next_message_) {
        lock.unlock();
        announce_until(ready);
        dispatch();
        lock.lock();
        continue;
      }
      const std::uint64_t held = bytes_in_flight_;
      wait_deciding(lock, [&] { return bytes_in_flight_ != held || jobs_in_flight_ == 0; });
    }
  }
  slot.work_bytes = work_bytes;
  slot.path_bytes = path_bytes;
  add_directory_to_batch(DirectorySchedule::directory_of(slot.job->target.host_path()));
  keys_filling_.insert(key);
  slot.key = key;
  filling_.entries.push_back(index);
  filling_.bytes += work_bytes + path_bytes;
  announce_until(ready);
  if (filling_.entries.size() >= kBatchEntries || filling_.bytes >= kBatchBytes) dispatch();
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
  const std::size_t key = output_key(directory);
  if (keys_filling_.count(key) != 0) dispatch();
  Lock lock(mutex_);
  wait_deciding(lock, [&] { return keys_in_flight_.count(key) == 0; });
}

bool ExtractionPipeline::stopped() const {
  return stop_index_.load() != kNone;
}

void ExtractionPipeline::dispatch() {
  if (filling_.entries.empty()) return;
  {
    Lock lock(mutex_);
    const std::size_t waiting_limit = kWaitingBatchesPerWorker * threads_.size();
    if (queue_.size() >= waiting_limit) {
      // Full: this thread waits until half of it is taken, and then fills
      // several batches in a row rather than waking for each.
      wait_deciding(lock, [&] { return queue_.size() <= waiting_limit / 2; });
    }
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
  std::vector<std::size_t> finished;
  finished.reserve(kBatchEntries);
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
    // The batch's entries are this worker's now, done in order: the first of
    // them not done is the one being worked on.
    for (const std::size_t index : batch.entries) slots_[index].stage = Stage::running;
    EntryBuffers buffers;
    if (!idle_buffers_.empty()) {
      buffers = std::move(idle_buffers_.back());
      idle_buffers_.pop_back();
    }
    note_decider_ready();  // the queue has room
    unlock_and_wake(lock);
    {
      WorkerTurn turn(*this, buffers, finished);
      for (const std::size_t index : batch.entries) perform_on_worker(index, turn, finished);
    }
    lock.lock();
    complete_finished(finished);
    schedule_.end(batch.directories);
    --running_;
    idle_buffers_.push_back(std::move(buffers));
    note_decider_ready();
    if (deciding_wake_due_) {
      unlock_and_wake(lock);
      lock.lock();
    }
  }
}

void ExtractionPipeline::perform_on_worker(std::size_t index, WorkerTurn& turn,
                                           std::vector<std::size_t>& finished) {
  Slot& slot = slots_[index];
  if (stop_index_.load() < index) {
    // An entry after the one that stopped the run is left absent.
    finished.push_back(index);
    return;
  }
  if (first_deferred_.load() < index) {
    // It comes after an entry that is to be done again alone.
    Lock lock(mutex_);
    complete_finished(finished);
    defer(index, host::Shortage::none);
    unlock_and_wake(lock);
    return;
  }
  EntryJob& job = *slot.job;
  std::optional<host::Shortage> shortage;
  std::optional<int> stop;
  try {
    const MessageCapture capture(slot.messages);
    turn.index = index;
    perform_(job, turn);
  } catch (const EntryShortage& short_of) {
    shortage = short_of.kind;
  } catch (const std::bad_alloc&) {
    shortage = host::Shortage::memory;
  } catch (const RunStopped& stopped) {
    if (const host::Shortage kind = host::shortage_of(stopped.error);
        kind != host::Shortage::none) {
      shortage = kind;
    } else {
      stop = stopped.status;
    }
  }
  if (shortage) {
    // Done again later, it says everything afresh, and counts what it
    // writes afresh (it replaces what it wrote when it writes it again).
    slot.messages.resize(slot.decided_length);
    job.target.uncount_written();
    Lock lock(mutex_);
    complete_finished(finished);
    defer(index, *shortage);
    unlock_and_wake(lock);
    return;
  }
  if (!stop) {
    slot.performed = true;
    finished.push_back(index);
    return;
  }
  // The run stops here: later entries are to see it at once.
  Lock lock(mutex_);
  complete_finished(finished);
  note_stop(index, *stop);
  complete(index);
  unlock_and_wake(lock);
}

void ExtractionPipeline::complete_finished(std::vector<std::size_t>& finished) {
  for (const std::size_t index : finished) complete(index);
  finished.clear();
}

void ExtractionPipeline::complete(std::size_t index) {
  Slot& slot = slots_[index];
  slot.stage = Stage::done;
  --jobs_in_flight_;
  const auto found = keys_in_flight_.find(slot.key);
  if (--found->second == 0) keys_in_flight_.erase(found);
  end_work(index);
}

void ExtractionPipeline::end_work(std::size_t index) {
  Slot& slot = slots_[index];
  bytes_in_flight_ -= slot.work_bytes;
  slot.work_bytes = 0;
  // Memory given back, or an earliest entry that moved on.
  wake_memory_waiters();
  note_decider_ready();
}

void ExtractionPipeline::defer(std::size_t index, host::Shortage kind) {
  slots_[index].stage = Stage::deferred;
  deferred_.insert(index);
  first_deferred_.store(*deferred_.begin());
  if (kind == host::Shortage::space && (!space_short_from_ || index < *space_short_from_)) {
    space_short_from_ = index;
  }
  end_work(index);
}

void ExtractionPipeline::note_decider_ready() {
  if (deciding_waits_for_ == nullptr || deciding_wake_due_) return;
  if ((*deciding_waits_for_)() || redo_due()) deciding_wake_due_ = true;
}

void ExtractionPipeline::unlock_and_wake(Lock& lock) {
  // Woken after the lock is let go, the deciding thread does not wake only
  // to wait for it.
  const bool wake = std::exchange(deciding_wake_due_, false);
  lock.unlock();
  if (wake) deciding_wake_.notify_one();
}

void ExtractionPipeline::wake_decider_now() {
  if (std::exchange(deciding_wake_due_, false)) deciding_wake_.notify_one();
}

void ExtractionPipeline::wake_memory_waiters() {
  if (memory_waiters_ != 0) memory_freed_.notify_all();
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

void ExtractionPipeline::reserve_memory(std::size_t index, std::uint64_t bytes,
                                        std::vector<std::size_t>& finished) {
  if (bytes == 0) return;
  Lock lock(mutex_);
  // The entries this worker finished before this one give their memory back
  // and are no longer earlier entries being worked on.
  complete_finished(finished);
  const std::uint64_t counted = std::min(bytes, kBudgetBytes);
  for (;;) {
    if (!deferred_.empty() && index > *deferred_.begin()) {
      wake_decider_now();
      throw EntryShortage{host::Shortage::none};
    }
    if (bytes_in_flight_ + counted <= kBudgetBytes || earliest_running() == index) break;
    wake_decider_now();
    ++memory_waiters_;
    memory_freed_.wait(lock);
    --memory_waiters_;
  }
  slots_[index].work_bytes += counted;
  bytes_in_flight_ += counted;
  note_decider_ready();
  unlock_and_wake(lock);
}

template <typename Ready>
void ExtractionPipeline::wait_deciding(Lock& lock, Ready ready) {
  const ReadyCheck check{&ready, [](const void* it) { return (*static_cast<const Ready*>(it))(); }};
  for (;;) {
    if (ready()) return;
    if (redo_due()) {
      redo_deferred(lock);
      continue;
    }
    // Workers wake this thread only once what it waits for holds (or the
    // deferred entries are due), not at every entry they finish.
    deciding_waits_for_ = &check;
    deciding_wake_.wait(lock);
    deciding_waits_for_ = nullptr;
    deciding_wake_due_ = false;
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
  first_deferred_.store(kNone);
  // After a shortage of disk space, the entry that found no room and every
  // later one that wrote in the meantime took room that a one-thread run
  // would only fill after it: their files are removed, and those done are done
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
        slot.job->target.uncount_written();
        redo.push_back({index, false});
      }
    }
    space_short_from_.reset();
  }
  lock.unlock();
  for (const std::size_t index : emptied) slots_[index].job->target.remove_files();
  std::sort(redo.begin(), redo.end(),
            [](const Redo& a, const Redo& b) { return a.index < b.index; });
  EntryBuffers buffers;
  // Done alone, an entry shares the memory with nobody and reports its own
  // shortages.
  EntryWork alone(buffers);
  for (const Redo& entry : redo) {
    Slot& slot = slots_[entry.index];
    const bool after_stop = stop_index_.load() < entry.index;
    std::optional<int> stop;
    if (!after_stop) {
      try {
        const MessageCapture capture(slot.messages);
        perform_(*slot.job, alone);
      } catch (const RunStopped& stopped) {
        stop = stopped.status;
      }
    }
    lock.lock();
    slot.performed = !after_stop && !stop;
    if (stop) note_stop(entry.index, *stop);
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
}

std::size_t ExtractionPipeline::take_ready_messages() {
  const std::size_t last = first_stop_ ? *first_stop_ + 1 : slots_.size();
  const std::size_t first = messages_taken_;
  for (; messages_taken_ < last && slots_[messages_taken_].stage == Stage::done;
       ++messages_taken_) {
    // Its job goes with its messages.
    bytes_in_flight_ -= slots_[messages_taken_].path_bytes;
    slots_[messages_taken_].path_bytes = 0;
  }
  if (messages_taken_ != first) wake_memory_waiters();
  return messages_taken_;
}

void ExtractionPipeline::announce_until(std::size_t end) {
  // No worker touches an entry that is done.
  for (; next_message_ < end; ++next_message_) announce(next_message_);
}

void ExtractionPipeline::announce(std::size_t index) {
  Slot& slot = slots_[index];
  write_messages(slot.messages);
  std::string().swap(slot.messages);
  if (!slot.job) return;
  if (slot.performed && done_) done_(index, slot.job->target);
  if (slot.stopped) {
    stopping_job_ = std::move(slot.job);
    return;
  }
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
  if (stopping_job_) stopping_job_->target.abandon();
  stopping_job_.reset();
  return slots_[*first_stop_].status;
}

}  // namespace quarvel
