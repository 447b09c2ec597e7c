#include "report/progress_meter.h"

#include <algorithm>
#include <new>

#include "host/host.h"
#include "report/progress_line.h"
#include "report/shown_text.h"

namespace quarvel {
namespace {

// A Ctrl-C typed while the line is up is echoed by the terminal as "^C"
// after it; the line is blanked with it before the interruption line.
constexpr std::size_t kEchoColumns = 2;

// Terminals wrap a line that reaches the last column, and so would the echo
// after the line: room is left for both. 80 when the host cannot tell the
// width.
std::size_t usable_width(std::size_t columns) {
  const std::size_t all = columns == 0 ? 80 : columns;
  return all > kEchoColumns + 1 ? all - kEchoColumns - 1 : 0;
}

class ErrorStreamTerminal final : public StatusTerminal {
 public:
  std::uint64_t now_nanoseconds() override { return host::steady_nanoseconds(); }
  std::size_t columns() override {
    return static_cast<std::size_t>(std::max(0, host::error_stream_columns()));
  }
  void write(std::string_view text) override { host::write_error_stream(text); }
};

std::atomic<ProgressMeter*> running_meter{nullptr};

}  // namespace

ProgressMeter::ProgressMeter(StatusTerminal& terminal, std::string_view counted)
    : terminal_(terminal),
      counted_(counted),
      started_(terminal.now_nanoseconds()),
      next_redraw_(started_ + kQuietNanoseconds + 1) {
  set_message_interlude(this);
  running_meter.store(this);
}

ProgressMeter::~ProgressMeter() {
  running_meter.store(nullptr);
  set_message_interlude(nullptr);
  std::lock_guard<std::mutex> lock(drawing_);
  erase();
}

void ProgressMeter::read_clock(std::size_t index, std::size_t total, std::string_view name) {
  entries_until_reading_ = kEntriesPerReading;
  bytes_at_next_reading_ = bytes_written_ + kBytesPerReading;
  const std::uint64_t now = terminal_.now_nanoseconds();
  std::lock_guard<std::mutex> lock(drawing_);
  if (now < next_redraw_) return;
  next_redraw_ = now + kRedrawNanoseconds;

  ProgressSnapshot snapshot{index + 1,      total, bytes_written_,
                            now - started_, name,  shown_separator()};
  snapshot.counted = counted_;
  // Short of memory the line waits for the next reading.
  try {
    StatusText line = format_progress_line(snapshot, usable_width(terminal_.columns()));
    draw(line.text, line.columns);
  } catch (const std::bad_alloc&) {
  }
}

void ProgressMeter::writing(std::uint64_t bytes_written, std::string_view name,
                            std::uint64_t entry_bytes, std::uint64_t entry_size) {
  std::uint64_t due = writing_reading_at_.load(std::memory_order_relaxed);
  if (bytes_written < due) return;
  // One writer of those that pass the mark reads the clock.
  if (!writing_reading_at_.compare_exchange_strong(due, bytes_written + kBytesPerReading)) return;
  const std::uint64_t now = terminal_.now_nanoseconds();
  std::unique_lock<std::mutex> lock(drawing_, std::try_to_lock);
  if (!lock.owns_lock() || now < next_redraw_) return;
  next_redraw_ = now + kRedrawNanoseconds;
  ProgressSnapshot snapshot{done_.load(std::memory_order_relaxed),
                            total_.load(std::memory_order_relaxed),
                            bytes_written,
                            now - started_,
                            name,
                            shown_separator()};
  snapshot.counted = counted_;
  if (entry_size > 0)
    snapshot.entry_percent =
        static_cast<int>(std::min<std::uint64_t>(entry_bytes, entry_size) * 100 / entry_size);
  try {
    StatusText line = format_progress_line(snapshot, usable_width(terminal_.columns()));
    draw(line.text, line.columns);
  } catch (const std::bad_alloc&) {
  }
}

void ProgressMeter::draw(const std::string& text, std::size_t columns) {
  // Blanked for good: the run is ending on a request or a crash.
  if (blanked_for_good_.load()) return;
  if (text.empty()) return erase();
  // Carriage return, the new text, and blanks over what is left of the old:
  // plain characters only, so any terminal shows it right.
  std::string out = "\r" + text;
  if (shown_columns_ > columns) out.append(shown_columns_ - columns, ' ');
  // Told before the write: an interruption just after it blanks it too.
  columns_to_blank_.store(std::max(columns, columns_to_blank_.load()));
  terminal_.write(out);
  shown_ = text;
  shown_columns_ = columns;
}

void ProgressMeter::erase() {
  if (shown_.empty() || blanked_for_good_.load()) return;
  blank(shown_columns_);
  shown_.clear();
  shown_columns_ = 0;
  columns_to_blank_.store(0);
}

// The lock is held from before a message until after it, so that no line is
// drawn inside one. The message starts on the blanked line and ends with its
// newline; the line is put back below it.
void ProgressMeter::before_message() {
  drawing_.lock();
  if (!shown_.empty() && !blanked_for_good_.load()) blank(shown_columns_);
}

void ProgressMeter::after_message() {
  if (!shown_.empty() && !blanked_for_good_.load()) {
    terminal_.write("\r");
    terminal_.write(shown_);
  }
  drawing_.unlock();
}

void ProgressMeter::blank_for_crash() {
  // No thread draws the line again once this has begun.
  blanked_for_good_.store(true);
  const std::size_t columns = columns_to_blank_.exchange(0);
  if (columns > 0) blank(columns + kEchoColumns);
}

void ProgressMeter::blank(std::size_t columns) {
  static constexpr char kBlanks[] = "                                ";
  terminal_.write("\r");
  while (columns > 0) {
    const std::size_t piece = std::min(columns, sizeof(kBlanks) - 1);
    terminal_.write(std::string_view(kBlanks, piece));
    columns -= piece;
  }
  terminal_.write("\r");
}

void blank_progress_line_for_crash() {
  ProgressMeter* meter = running_meter.load();
  if (meter != nullptr) meter->blank_for_crash();
}

std::unique_ptr<ProgressMeter> progress_meter_for_error_stream(std::string_view counted) {
  if (!host::error_stream_is_terminal()) return nullptr;
  static ErrorStreamTerminal terminal;
  return std::make_unique<ProgressMeter>(terminal, counted);
}

}  // namespace quarvel
