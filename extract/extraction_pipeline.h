// The extraction pipeline: entries are decided on the thread that walks the
// archive, in table order, and their work (read, convert or copy, write) is
// done by a small pool of threads, with the sequential run's tree, messages
// and status. The design, and why it keeps those, is in extract/PIPELINE.md.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "extract/directory_schedule.h"
#include "extract/entry_job.h"
#include "output/directory_walk.h"

namespace quarvel {

// The deciding thread hands entries over (`submit`), the workers do their
// work (`Perform`, handed an EntryWork of the pipeline's: extract/entry_job.h
// holds the whole contract), and `finish` ends the run.
class ExtractionPipeline final : public DirectoryGuard {
 public:
  using Perform = std::function<void(EntryJob&, EntryWork&)>;
  // Told on the deciding thread, in table order, of every entry whose work
  // is done (with its outputs: its host path and the files it wrote whole),
  // as its messages are written.
  using Done = std::function<void(std::size_t index, const EntryOutput& target)>;

  // Entries in flight hold at most this much memory between them: their
  // archive data, the pixel arrays of their images and their paths (or one
  // entry, whatever its size); work is handed over in batches of up to this
  // many entries or bytes, so that small files do not each wake a thread.
  static constexpr std::uint64_t kBudgetBytes = std::uint64_t{64} << 20;
  static constexpr std::size_t kBatchEntries = 32;
  static constexpr std::uint64_t kBatchBytes = std::uint64_t{1} << 20;
  // Batches waiting per worker: entries of small files hold little data but
  // their paths (up to 8 KB each), so the number waiting is bounded too.
  static constexpr std::size_t kWaitingBatchesPerWorker = 4;

  // Starts up to `workers` threads: as many as the host starts.
  ExtractionPipeline(std::size_t workers, std::size_t entry_count, Perform perform, Done done);
  // Waits for every worker: none is left writing.
  ~ExtractionPipeline();
  ExtractionPipeline(const ExtractionPipeline&) = delete;
  ExtractionPipeline& operator=(const ExtractionPipeline&) = delete;

  // The threads that started; with none the pipeline takes no entries.
  std::size_t worker_count() const { return threads_.size(); }

  // Where the messages of entry `index` gather while it is decided.
  std::string& messages_of(std::size_t index) { return slots_[index].messages; }
  // Entry `index` was decided and needs no work (it was skipped, or is a
  // marker's).
  void decided_without_work(std::size_t index);
  // Deciding entry `index` stopped the run (a directory along its path could
  // not be made): no later entry is decided, and the run ends there as if a
  // worker had stopped it.
  void stopped_deciding(std::size_t index, int status);
  // Hands over a decided entry, after the entries in flight whose outputs
  // could take its names are done and when the budget has room for it.
  void submit(EntryJob job);
  // The policy is about to make `directory`: entries in flight whose outputs
  // could take that name are done first, as they would be in a sequential
  // run.
  void before_making(const std::string& directory) override;
  // Whether an entry stopped the run: no further entry is decided.
  bool stopped() const;
  // Waits for the work handed over, writes the messages of every entry up to
  // the one that stopped the run (all of them when none did), removes what
  // entries after it left, and returns that entry's status (0 when none
  // stopped).
  int finish();

 private:
  class WorkerTurn;
  enum class Stage : std::uint8_t { undecided, waiting, running, deferred, done };
  struct Slot {
    std::string messages;
    // How much of `messages` the decision wrote: what work adds is dropped
    // when the work is done again.
    std::size_t decided_length = 0;
    // From hand-over until its messages are written (or the run ends).
    std::unique_ptr<EntryJob> job;
    // Its output key (a hash: two keys that collide only make an entry
    // wait).
    std::size_t key = 0;
    Stage stage = Stage::undecided;
    // Its work ran to its end: the outputs it wrote stand.
    bool performed = false;
    // Its work stopped the run, with `status`.
    bool stopped = false;
    int status = 0;
    // What it counts against the budget: its data and images while it is
    // worked on, its paths until its messages are written.
    std::uint64_t work_bytes = 0;
    std::uint64_t path_bytes = 0;
  };
  struct Batch {
    std::vector<std::size_t> entries;
    // The directories its files are created in, in order (for the workers'
    // schedule).
    std::vector<DirectorySchedule::Directory> directories;
    std::uint64_t bytes = 0;
  };
  using Lock = std::unique_lock<std::mutex>;
  // What the deciding thread waits for, for the thread whose change makes
  // it true to wake it (and no other).
  struct ReadyCheck {
    const void* ready;
    bool (*call)(const void* ready);
    bool operator()() const { return call(ready); }
  };
  static constexpr std::size_t kNone = SIZE_MAX;

  void work();
  // Tells the workers to end once the queue is empty and waits for them.
  void stop_workers();
  // Does entry `index` on a worker, without the lock. An entry whose work
  // ran its course is added to `finished`, and the worker tells of those
  // under one hold of the lock when its batch ends (or before it waits, or
  // tells of an entry that stopped the run or is deferred).
  void perform_on_worker(std::size_t index, WorkerTurn& turn, std::vector<std::size_t>& finished);
  // Asked by the work of entry `index` on a worker before it allocates
  // `bytes` more: returns when the budget has room for them, or when no
  // earlier entry is being worked on; throws EntryShortage when the entry
  // must give way to an earlier one done again alone. The entries in
  // `finished` (the worker's, before this one) are told of first.
  void reserve_memory(std::size_t index, std::uint64_t bytes, std::vector<std::size_t>& finished);
  // With the lock held: the entries in `finished` are done.
  void complete_finished(std::vector<std::size_t>& finished);
  void dispatch();  // hands the batch being filled to the workers
  // The next entry of the batch being filled is in `directory`: a batch
  // keeps to one directory (DirectorySchedule).
  void add_directory_to_batch(std::string_view directory);
  // With the lock held: the entries from the first not yet written whose
  // messages can be written now (every one before them is done), their paths
  // given back to the budget. Returns the end of that run of entries, which
  // `announce_until` writes without the lock.
  std::size_t take_ready_messages();
  void announce_until(std::size_t end);
  // Writes the messages of a done entry and tells `done_` of it.
  void announce(std::size_t index);
  // With the lock held: entry `index` stopped the run.
  void note_stop(std::size_t index, int status);
  // With the lock held, after a change the deciding thread may be waiting
  // for: notes that it is to be woken if that is what it waits for. A worker
  // wakes it as it lets the lock go (`unlock_and_wake`), or at once
  // (`wake_decider_now`) before it waits itself or leaves by an exception.
  void note_decider_ready();
  void unlock_and_wake(Lock& lock);
  void wake_decider_now();
  // With the lock held: wakes the workers waiting for memory, if any.
  void wake_memory_waiters();
  // With the lock held: every entry before `index` not yet decided is a
  // marker.
  void mark_markers_before(std::size_t index);

  // Shortages. With the lock held: entry `index` (in flight, not begun or
  // just failed) is to be done again once nothing else runs.
  void defer(std::size_t index, host::Shortage kind);
  // With the lock held: entry `index`, handed over, is done (its work ran,
  // or it was left out after the stop).
  void complete(std::size_t index);
  // With the lock held: the work of entry `index` ended (done or deferred);
  // what it held of the budget is given back.
  void end_work(std::size_t index);
  // The earliest entry a worker is doing now, if any.
  std::optional<std::size_t> earliest_running();
  // On the deciding thread: waits until `ready`, meanwhile doing the
  // entries deferred by the workers as soon as no worker runs.
  template <typename Ready>
  void wait_deciding(Lock& lock, Ready ready);
  bool redo_due() const { return !deferred_.empty() && running_ == 0 && !redoing_; }
  // On the deciding thread, with no worker running: the deferred entries
  // (and after a shortage of disk space every later entry already done,
  // its files removed) are done again in table order, here, one at a time.
  void redo_deferred(Lock& lock);

  Perform perform_;
  Done done_;
  std::vector<Slot> slots_;
  // The job of the entry that stopped the run, once its messages are
  // written: later entries may have been decided into directories made for
  // it, which go after those entries are removed.
  std::unique_ptr<EntryJob> stopping_job_;
  std::vector<std::thread> threads_;

  mutable std::mutex mutex_;
  std::condition_variable work_ready_;     // for workers: a batch, or the end
  std::condition_variable deciding_wake_;  // for the deciding thread
  std::condition_variable memory_freed_;   // for workers in reserve_memory
  const ReadyCheck* deciding_waits_for_ = nullptr;
  bool deciding_wake_due_ = false;
  std::size_t memory_waiters_ = 0;
  std::deque<Batch> queue_;
  DirectorySchedule schedule_;
  bool closing_ = false;
  // Keys of the outputs of entries handed over and not yet done.
  std::unordered_map<std::size_t, std::size_t> keys_in_flight_;
  std::uint64_t bytes_in_flight_ = 0;
  // Entries handed over and not done (deferred ones among them).
  std::size_t jobs_in_flight_ = 0;
  // Batches workers are doing.
  std::size_t running_ = 0;
  // Every entry before this one is done.
  std::size_t first_not_done_ = 0;
  std::optional<std::size_t> first_stop_;
  // The same (kNone when no entry stopped the run) and the first entry
  // deferred (kNone when none is), for workers to check without the lock: one
  // that misses a change by a moment acts as if it had begun the entry
  // before it.
  std::atomic<std::size_t> stop_index_{kNone};
  std::atomic<std::size_t> first_deferred_{kNone};
  std::size_t next_decided_ = 0;
  // Entries that met a shortage on a worker, to be done again alone; after
  // a shortage of disk space, the first entry that met it.
  std::set<std::size_t> deferred_;
  std::optional<std::size_t> space_short_from_;
  // Set and cleared by the deciding thread while no worker runs.
  std::atomic<bool> redoing_{false};
  // Buffers of the workers between batches: given up before entries are
  // done again alone, so that those have the memory a one-thread run has.
  std::vector<EntryBuffers> idle_buffers_;

  // Only the deciding thread touches these.
  Batch filling_;
  std::string filling_directory_;  // of its last entry
  std::unordered_set<std::size_t> keys_filling_;
  // The keys of every entry handed over in this run.
  std::unordered_set<std::size_t> keys_seen_;
  // Entries before this one had their messages written; those before
  // `messages_taken_` are being written.
  std::size_t next_message_ = 0;
  std::size_t messages_taken_ = 0;
};

}  // namespace quarvel
