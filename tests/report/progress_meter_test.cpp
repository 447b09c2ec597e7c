// The meter's pacing and drawing, against a terminal whose clock the test
// sets: what a person would see after each step, and how often time is read.
#include "report/progress_meter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/messages.h"
#include "tests/support_lib/run_program.h"
#include "tests/support_lib/terminal_screen.h"

namespace quarvel {
namespace {

using testing_support::as_shown;

using testing_support::TerminalScreen;

constexpr std::uint64_t kMillisecond = 1'000'000;

class FakeTerminal final : public StatusTerminal {
 public:
  explicit FakeTerminal(std::size_t columns) : columns_(columns), screen(columns) {}
  std::uint64_t now_nanoseconds() override {
    ++readings;
    return now;
  }
  std::size_t columns() override { return columns_; }
  void write(std::string_view text) override {
    ++writes;
    screen.feed(text);
  }

  std::uint64_t now = 0;
  int readings = 0;
  int writes = 0;
  std::size_t columns_;
  TerminalScreen screen;
};

// Feeds entries to a meter, `cost` apart on the clock and `bytes` of output
// each. Entries of a mebibyte or more each get a reading of the clock.
struct Feeder {
  ProgressMeter& meter;
  FakeTerminal& terminal;
  std::uint64_t written = 0;

  void entries(std::size_t first, std::size_t count, std::size_t total, std::uint64_t cost,
               std::uint64_t bytes = 1u << 20) {
    for (std::size_t i = first; i < first + count; ++i) {
      terminal.now += cost;
      written += bytes;
      meter.entry_done(i, total, written, "dir/file" + std::to_string(i));
    }
  }
};

TEST(ProgressMeter, QuietForASecondThenOneLineErasedAtTheEnd) {
  FakeTerminal terminal(60);
  {
    ProgressMeter meter(terminal);
    Feeder feed{meter, terminal};
    feed.entries(0, 100, 300, 10 * kMillisecond);  // one second
    EXPECT_EQ(terminal.writes, 0);
    feed.entries(100, 1, 300, 10 * kMillisecond);
    EXPECT_EQ(terminal.screen.lines(),
              std::vector<std::string>{"101/300 entries, 101.0 MiB, 100.0 MiB/s, " +
                                       as_shown("dir/file100")});
    feed.entries(101, 100, 300, 10 * kMillisecond);  // one more second
    EXPECT_EQ(terminal.screen.lines(),
              std::vector<std::string>{"201/300 entries, 201.0 MiB, 100.0 MiB/s, " +
                                       as_shown("dir/file200")});
    // Four lines a second at most.
    EXPECT_EQ(terminal.writes, 1 + 4);
  }
  EXPECT_EQ(terminal.screen.lines(), std::vector<std::string>{""});
  EXPECT_TRUE(terminal.screen.finished_lines().empty());
  EXPECT_TRUE(terminal.screen.faults().empty()) << terminal.screen.faults()[0];
}

TEST(ProgressMeter, MessagesStandAboveTheLineWhole) {
  FakeTerminal terminal(60);
  ProgressMeter meter(terminal);
  Feeder feed{meter, terminal};
  feed.entries(0, 2, 9, 600 * kMillisecond);
  ASSERT_EQ(terminal.screen.lines(),
            std::vector<std::string>{"2/9 entries, 2.0 MiB, 1.7 MiB/s, " + as_shown("dir/file1")});

  // What report() does around a message, with the message written as
  // report() writes it (to the same screen here).
  meter.before_message();
  terminal.screen.feed("a/../b: path leads outside the working directory, skipped\n");
  meter.after_message();
  EXPECT_EQ(terminal.screen.finished_lines(),
            std::vector<std::string>{"a/../b: path leads outside the working directory, skipped"});
  EXPECT_EQ(
      terminal.screen.lines(),
      (std::vector<std::string>{"a/../b: path leads outside the working directory, skipped",
                                "2/9 entries, 2.0 MiB, 1.7 MiB/s, " + as_shown("dir/file1")}));

  // A shorter line later leaves nothing of the longer one behind.
  terminal.now += 1000 * kMillisecond;
  meter.entry_done(2, 9, feed.written + (1u << 20), "x");
  EXPECT_EQ(terminal.screen.lines().back(), "3/9 entries, 3.0 MiB, 1.4 MiB/s, x");
  EXPECT_TRUE(terminal.screen.faults().empty()) << terminal.screen.faults()[0];
}

TEST(ProgressMeter, CrashReportStartsOnABlankLine) {
  FakeTerminal terminal(60);
  ProgressMeter meter(terminal);
  Feeder feed{meter, terminal};
  feed.entries(0, 2, 9, 600 * kMillisecond);
  ASSERT_FALSE(terminal.screen.lines()[0].empty());
  blank_progress_line_for_crash();
  terminal.screen.feed(
      "Unhandled exception 0xC0000005 at 0x00401000 (EXCEPTION_ACCESS_VIOLATION)\n");
  EXPECT_EQ(terminal.screen.finished_lines()[0],
            "Unhandled exception 0xC0000005 at 0x00401000 (EXCEPTION_ACCESS_VIOLATION)");
}

TEST(ProgressMeter, MessageBeforeTheLineIsLeftAlone) {
  FakeTerminal terminal(60);
  ProgressMeter meter(terminal);
  meter.before_message();
  meter.after_message();
  EXPECT_EQ(terminal.writes, 0);
}

TEST(ProgressMeter, ReportGoesThroughTheMeterWhileItLives) {
  struct CountingInterlude final : MessageInterlude {
    void before_message() override { ++before; }
    void after_message() override { ++after; }
    int before = 0;
    int after = 0;
  } counting;
  set_message_interlude(&counting);
  report("%s", "");
  set_message_interlude(nullptr);
  report("%s", "");
  EXPECT_EQ(counting.before, 1);
  EXPECT_EQ(counting.after, 1);
}

TEST(ProgressMeter, SmallEntriesShareClockReadings) {
  FakeTerminal terminal(60);
  ProgressMeter meter(terminal);
  Feeder feed{meter, terminal};
  const int before = terminal.readings;
  feed.entries(0, 1600, 1600, 2'000, 100);
  EXPECT_EQ(terminal.readings - before, 1600 / 16);
}

TEST(ProgressMeter, SlowStretchShowsWithinAFewEntries) {
  FakeTerminal terminal(60);
  ProgressMeter meter(terminal);
  Feeder feed{meter, terminal};
  // 20 ms of fast entries, then small ones of 100 ms each: the eleventh
  // passes the quiet second, the sixteenth reads the clock.
  feed.entries(0, 10'000, 20'000, 2'000, 1000);
  feed.entries(10'000, 15, 20'000, 100 * kMillisecond, 1000);
  EXPECT_EQ(terminal.writes, 0);
  feed.entries(10'015, 1, 20'000, 100 * kMillisecond, 1000);
  EXPECT_EQ(terminal.screen.lines()[0].substr(0, 24), "10016/20000 entries, 9.6");
}

TEST(ProgressMeter, LargeEntriesAreEachTimed) {
  FakeTerminal terminal(60);
  ProgressMeter meter(terminal);
  for (std::size_t i = 0; i < 11; ++i) {
    terminal.now += 100 * kMillisecond;
    meter.entry_done(i, 100, (i + 1) * (2u << 20), "big");
    EXPECT_EQ(terminal.readings, 1 + static_cast<int>(i) + 1);
  }
  EXPECT_EQ(terminal.screen.lines()[0], "11/100 entries, 22.0 MiB, 20.0 MiB/s, big");
}

}  // namespace
}  // namespace quarvel
