// The extraction pipeline: entries are decided on the thread that walks the
// archive, in table order, and their work (read, convert or copy, write) is
// done by a small pool of threads, with the sequential run's tree, messages
// and status. The design, and why it keeps those, is in extract/PIPELINE.md.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "extract/entry_job.h"

namespace quarvel {

class ExtractionPipeline {
 public:
  using Perform = std::function<void(EntryJob&, EntryBuffers&)>;
  // Told on the deciding thread, in table order, of every entry whose work
  // is done (with its host path), as its messages are written.
  using Done = std::function<void(std::size_t index, const std::string& host_path)>;

  // Entries in flight hold at most this much archive data between them (or
  // one entry, whatever its size); work is handed over in batches of up to
  // this many entries or bytes, so that small files do not each wake a
  // thread.
  static constexpr std::uint64_t kBudgetBytes = std::uint64_t{64} << 20;
  static constexpr std::size_t kBatchEntries = 32;
  static constexpr std::uint64_t kBatchBytes = std::uint64_t{1} << 20;
  // Batches waiting per worker: entries of small files hold little data but
  // their paths (up to 8 KB each), so the number waiting is bounded too.
  static constexpr std::size_t kWaitingBatchesPerWorker = 4;

  ExtractionPipeline(std::size_t workers, std::size_t entry_count, Perform perform, Done done);
  // Waits for every worker: none is left writing.
  ~ExtractionPipeline();
  ExtractionPipeline(const ExtractionPipeline&) = delete;
  ExtractionPipeline& operator=(const ExtractionPipeline&) = delete;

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
  void before_making(const std::string& directory);
  // Whether an entry stopped the run: no further entry is decided.
  bool stopped() const;
  // Waits for the work handed over, writes the messages of every entry up to
  // the one that stopped the run (all of them when none did), removes what
  // entries after it left, and returns that entry's status (0 when none
  // stopped).
  int finish();

 private:
  struct Slot {
    std::string messages;
    // Set for an entry with work, for `done_`.
    std::string host_path;
    bool worked = false;
    bool done = false;
    bool stopped = false;
    int status = 0;
    // The outputs of an entry that stopped, for removal when an earlier
    // entry stopped the run.
    std::optional<EntryOutput> failed;
  };
  struct Batch {
    std::vector<EntryJob> jobs;
    std::vector<std::string> keys;
    std::uint64_t bytes = 0;
  };

  void work(std::size_t worker);
  void dispatch();  // hands the batch being filled to the workers
  void wait_for_key(const std::string& key);
  void write_ready_messages();
  // Writes the messages of a done entry and tells `done_` of it.
  void announce(std::size_t index);
  // With the lock held: every entry before `index` not yet decided is a
  // marker.
  void mark_markers_before(std::size_t index);
  std::uint64_t cost(const EntryJob& job) const;

  Perform perform_;
  Done done_;
  std::vector<Slot> slots_;
  std::vector<std::thread> threads_;

  mutable std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable work_done_;
  std::deque<Batch> queue_;
  bool closing_ = false;
  // Keys of the outputs of entries handed over and not yet done.
  std::unordered_map<std::string, std::size_t> keys_in_flight_;
  std::uint64_t bytes_in_flight_ = 0;
  std::size_t jobs_in_flight_ = 0;
  std::optional<std::size_t> first_stop_;
  std::size_t next_decided_ = 0;

  // Only the deciding thread touches these.
  Batch filling_;
  std::unordered_map<std::string, std::size_t> keys_filling_;
  // Hashes of the keys of every entry handed over in this run (paths can be
  // kilobytes long; a hash that collides only makes an entry wait).
  std::unordered_set<std::size_t> keys_seen_;
  std::size_t next_message_ = 0;
};

}  // namespace quarvel
