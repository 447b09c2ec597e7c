#include "extract/extraction_pipeline.h"

#include <algorithm>
#include <utility>

#include "support/case_folding.h"
#include "support/messages.h"
#include "support/run_status.h"

namespace quarvel {
namespace {

// Every output of an entry lies in its directory and begins with its name up
// to the first "." or "+" (converters add "+..." parts and ".bmp" to the name
// less its extension; a raw file keeps its name), and so does every name a
// directory along a later entry's path is made under. Two entries whose keys
// differ can therefore never write the same path, nor one a file where the
// other makes a directory; entries with the same key are done in table order.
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
    : perform_(std::move(perform)), done_(std::move(done)), slots_(entry_count) {
  threads_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this, i] { work(i); });
}

ExtractionPipeline::~ExtractionPipeline() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

std::uint64_t ExtractionPipeline::cost(const EntryJob& job) const {
  return std::min<std::uint64_t>(job.entry.data_size, kBudgetBytes);
}

void ExtractionPipeline::decided_without_work(std::size_t index) {
  {
    const std::lock_guard lock(mutex_);
    mark_markers_before(index);
    slots_[index].done = true;
  }
  write_ready_messages();
}

void ExtractionPipeline::stopped_deciding(std::size_t index, int status) {
  {
    const std::lock_guard lock(mutex_);
    mark_markers_before(index);
    Slot& slot = slots_[index];
    slot.done = true;
    slot.stopped = true;
    slot.status = status;
    if (!first_stop_ || index < *first_stop_) first_stop_ = index;
  }
  write_ready_messages();
}

void ExtractionPipeline::mark_markers_before(std::size_t index) {
  // The walk hands out files only; the markers between them have no work
  // and nothing to say.
  for (; next_decided_ < index; ++next_decided_) slots_[next_decided_].done = true;
  next_decided_ = index + 1;
}

void ExtractionPipeline::submit(EntryJob job) {
  std::string key = output_key(job.target.host_path());
  slots_[job.index].host_path = job.target.host_path();
  slots_[job.index].worked = true;
  const std::uint64_t bytes = cost(job);
  if (!keys_seen_.insert(std::hash<std::string>{}(key)).second) {
    // An earlier entry of this run may have written one of this entry's
    // paths. Replacing that output is only right once every earlier entry is
    // known to be done without a stop: had one stopped the run, the earlier
    // output must stay as it is, and a failure of this entry would otherwise
    // remove it.
    dispatch();
    std::unique_lock lock(mutex_);
    work_done_.wait(lock, [&] { return jobs_in_flight_ == 0; });
    if (first_stop_) {
      mark_markers_before(job.index);
      slots_[job.index].done = true;
      return;
    }
  }
  // An entry handed over earlier that could write one of this entry's paths
  // is done first; one in the batch being filled comes before it there.
  wait_for_key(key);
  for (;;) {
    std::unique_lock lock(mutex_);
    const bool idle = jobs_in_flight_ == 0 && filling_.jobs.empty();
    if (idle || bytes_in_flight_ + filling_.bytes + bytes <= kBudgetBytes) break;
    if (!filling_.jobs.empty()) {
      lock.unlock();
      dispatch();
      continue;
    }
    work_done_.wait(lock);
  }
  {
    const std::lock_guard lock(mutex_);
    mark_markers_before(job.index);
  }
  ++keys_filling_[key];
  filling_.keys.push_back(std::move(key));
  filling_.bytes += bytes;
  filling_.jobs.push_back(std::move(job));
  if (filling_.jobs.size() >= kBatchEntries || filling_.bytes >= kBatchBytes) dispatch();
  write_ready_messages();
}

void ExtractionPipeline::before_making(const std::string& directory) {
  const std::string key = output_key(directory);
  if (keys_filling_.count(key) != 0) dispatch();
  wait_for_key(key);
}

void ExtractionPipeline::wait_for_key(const std::string& key) {
  std::unique_lock lock(mutex_);
  work_done_.wait(lock, [&] { return keys_in_flight_.count(key) == 0; });
}

bool ExtractionPipeline::stopped() const {
  const std::lock_guard lock(mutex_);
  return first_stop_.has_value();
}

void ExtractionPipeline::dispatch() {
  if (filling_.jobs.empty()) return;
  {
    std::unique_lock lock(mutex_);
    const std::size_t waiting_limit = kWaitingBatchesPerWorker * threads_.size();
    work_done_.wait(lock, [&] { return queue_.size() < waiting_limit; });
    for (const std::string& key : filling_.keys) ++keys_in_flight_[key];
    bytes_in_flight_ += filling_.bytes;
    jobs_in_flight_ += filling_.jobs.size();
    queue_.push_back(std::move(filling_));
  }
  filling_ = Batch{};
  keys_filling_.clear();
  work_ready_.notify_one();
}

void ExtractionPipeline::work(std::size_t) {
  EntryBuffers buffers;
  for (;;) {
    Batch batch;
    {
      std::unique_lock lock(mutex_);
      work_ready_.wait(lock, [&] { return closing_ || !queue_.empty(); });
      if (queue_.empty()) return;
      batch = std::move(queue_.front());
      queue_.pop_front();
    }
    for (EntryJob& job : batch.jobs) {
      Slot& slot = slots_[job.index];
      {
        // An entry after the one that stopped the run is left absent.
        const std::lock_guard lock(mutex_);
        if (first_stop_ && *first_stop_ < job.index) continue;
      }
      try {
        const MessageCapture capture(slot.messages);
        perform_(job, buffers);
      } catch (const RunStopped& stop) {
        slot.stopped = true;
        slot.status = stop.status;
        slot.failed.emplace(std::move(job.target));
        const std::lock_guard lock(mutex_);
        if (!first_stop_ || job.index < *first_stop_) first_stop_ = job.index;
      }
    }
    {
      const std::lock_guard lock(mutex_);
      for (const EntryJob& job : batch.jobs) slots_[job.index].done = true;
      for (const std::string& key : batch.keys) {
        const auto found = keys_in_flight_.find(key);
        if (--found->second == 0) keys_in_flight_.erase(found);
      }
      bytes_in_flight_ -= batch.bytes;
      jobs_in_flight_ -= batch.jobs.size();
    }
    work_done_.notify_all();
  }
}

void ExtractionPipeline::write_ready_messages() {
  for (;;) {
    std::size_t index = 0;
    {
      const std::lock_guard lock(mutex_);
      const std::size_t last = first_stop_ ? *first_stop_ + 1 : slots_.size();
      if (next_message_ >= last || !slots_[next_message_].done) return;
      index = next_message_++;
    }
    announce(index);
  }
}

void ExtractionPipeline::announce(std::size_t index) {
  Slot& slot = slots_[index];
  write_messages(slot.messages);
  slot.messages.clear();
  if (slot.worked && !slot.stopped && done_) done_(index, slot.host_path);
  slot.host_path.clear();
}

int ExtractionPipeline::finish() {
  dispatch();
  {
    std::unique_lock lock(mutex_);
    work_done_.wait(lock, [&] { return jobs_in_flight_ == 0; });
    closing_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();

  // Every entry is done or was never decided: write the messages up to the
  // entry that stopped the run, in table order.
  const std::size_t last = first_stop_ ? *first_stop_ + 1 : slots_.size();
  for (; next_message_ < last; ++next_message_) announce(next_message_);
  if (!first_stop_) return kStatusSuccess;
  for (std::size_t index = *first_stop_ + 1; index < slots_.size(); ++index) {
    if (slots_[index].failed) slots_[index].failed->abandon();
  }
  return slots_[*first_stop_].status;
}

}  // namespace quarvel
