// A sign of life on long runs: when standard error is a terminal and a run
// has gone on for more than a second, one status line, rewritten in place a
// few times a second and erased at the end, with messages printed above it.
// Files, pipes and tests never see it: the meter exists only for a terminal.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "report/messages.h"

namespace quarvel {

// Where the line is drawn and how time is told: the host's standard error,
// or a test's stand-in.
class StatusTerminal {
 public:
  virtual ~StatusTerminal() = default;
  virtual std::uint64_t now_nanoseconds() = 0;
  virtual std::size_t columns() = 0;  // 0 when unknown
  virtual void write(std::string_view text) = 0;
};

class ProgressMeter final : public MessageInterlude {
 public:
  static constexpr std::uint64_t kQuietNanoseconds = 1'000'000'000;  // nothing in the first second
  static constexpr std::uint64_t kRedrawNanoseconds = 250'000'000;   // four lines a second at most
  // The clock is read after this many entries or this many bytes, whichever
  // comes first: small entries share a reading, and a slow stretch shows
  // within a few entries.
  static constexpr std::uint32_t kEntriesPerReading = 16;
  static constexpr std::uint64_t kBytesPerReading = 1u << 20;

  // Starts the run's clock and puts itself around every message. The line
  // counts `counted` ("entries" of an archive, "files" of a tree).
  explicit ProgressMeter(StatusTerminal& terminal, std::string_view counted = "entries");
  // Erases the line, if it is shown.
  ~ProgressMeter();
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;

  // File entry `index` (counted from 0, markers not counted) of `total` is
  // finished, under `name` (as the host shows it), and `bytes_written` bytes
  // of output are written so far. Called from the one thread that decides
  // entries in table order, and from no other: the counters below are that
  // thread's alone. Messages may come from any thread; drawing is locked.
  void entry_done(std::size_t index, std::size_t total, std::uint64_t bytes_written,
                  std::string_view name) {
    bytes_written_ = bytes_written;
    // Entries passed over (patterns select others) are told when decided,
    // ahead of those still being written: the count never goes back.
    if (index + 1 > done_.load(std::memory_order_relaxed))
      done_.store(index + 1, std::memory_order_relaxed);
    total_.store(total, std::memory_order_relaxed);
    if (--entries_until_reading_ > 0 && bytes_written_ < bytes_at_next_reading_) return;
    read_clock(index, total, name);
  }

  // The number of file entries in the run, before any is done.
  void set_total(std::size_t total) { total_.store(total, std::memory_order_relaxed); }

  // Output is being written under `name`, `bytes_written` bytes in all so
  // far: a large entry redraws the line while it is written, by the same
  // byte count and within the same budget. Any thread; a writer never waits
  // for the line. With the entry's bytes so far of `entry_size` (when that
  // is not 0) the line shows how much of it is written.
  void writing(std::uint64_t bytes_written, std::string_view name, std::uint64_t entry_bytes = 0,
               std::uint64_t entry_size = 0);

  void before_message() override;
  void after_message() override;

  // Blanks the line for good (with the "^C" a terminal may have echoed
  // after it) without a lock or an allocation, for an interruption's or a
  // crash's line, which may come in the middle of anything, a draw included.
  void blank_for_crash();

 private:
  void read_clock(std::size_t index, std::size_t total, std::string_view name);
  // Both with `drawing_` held.
  void draw(const std::string& text, std::size_t columns);
  void erase();
  // Writes `columns` blanks between carriage returns, asking for no memory.
  void blank(std::size_t columns);

  StatusTerminal& terminal_;
  const std::string counted_;
  const std::uint64_t started_;

  // The deciding thread's.
  std::uint64_t bytes_written_ = 0;
  std::uint32_t entries_until_reading_ = kEntriesPerReading;
  std::uint64_t bytes_at_next_reading_ = kBytesPerReading;
  // Entries done and the total, for writers; the byte count at which a
  // writer next reads the clock.
  std::atomic<std::size_t> done_{0};
  std::atomic<std::size_t> total_{0};
  std::atomic<std::uint64_t> writing_reading_at_{kBytesPerReading};

  std::mutex drawing_;
  std::uint64_t next_redraw_;                     // with `drawing_` held
  std::string shown_;                             // the line on the screen, empty when none
  std::size_t shown_columns_ = 0;                 // what it takes there, at most
  std::atomic<std::size_t> columns_to_blank_{0};  // the same, for blank_for_crash
  std::atomic<bool> blanked_for_good_{false};     // by blank_for_crash
};

// Blanks the line of the meter that is running, if any, so that a crash
// report starts at the left margin of an empty line. Safe in a signal
// handler when the meter draws on the host's standard error.
void blank_progress_line_for_crash();

// A meter on the host's standard error when that is a terminal; otherwise
// nullptr, and the run pays one test of a pointer per entry.
std::unique_ptr<ProgressMeter> progress_meter_for_error_stream(
    std::string_view counted = "entries");

}  // namespace quarvel
