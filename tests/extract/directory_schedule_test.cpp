#include "extract/directory_schedule.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace quarvel {
namespace {

using Directories = std::vector<DirectorySchedule::Directory>;

std::size_t pick(const DirectorySchedule& schedule, const std::deque<Directories>& waiting) {
  return schedule.pick(
      waiting, [](const Directories& batch) -> const auto& { return batch; });
}

TEST(DirectoryScheduleTest, AFreeWorkerTakesTheFirstBatchOutsideTheBusyDirectories) {
  DirectorySchedule schedule;
  const std::deque<Directories> waiting = {{1}, {1}, {2, 1}, {3}, {2}};
  EXPECT_EQ(pick(schedule, waiting), 0u);
  schedule.begin({1});
  EXPECT_EQ(pick(schedule, waiting), 3u);  // {2, 1} has a busy directory too
  schedule.begin({3});
  EXPECT_EQ(pick(schedule, waiting), 4u);
  schedule.begin({2});
  // Every waiting batch is in a busy directory: spread as without a schedule.
  EXPECT_EQ(pick(schedule, waiting), 0u);
  // A directory is busy while any worker is in it.
  schedule.begin({1});
  schedule.end({1});
  schedule.end({3});
  EXPECT_EQ(pick(schedule, waiting), 3u);
  schedule.end({1});
  schedule.end({2});
  EXPECT_EQ(pick(schedule, waiting), 0u);
}

TEST(DirectoryScheduleTest, ABatchKeepsToOneDirectoryOnceItHoldsAFewEntries) {
  EXPECT_EQ(DirectorySchedule::directory_of("a/b/c.bin"), "a/b");
  EXPECT_EQ(DirectorySchedule::directory_of("c.bin"), "");
  EXPECT_FALSE(DirectorySchedule::ends_batch(0, "", "a"));
  EXPECT_FALSE(DirectorySchedule::ends_batch(2, "a", "b"));
  EXPECT_FALSE(DirectorySchedule::ends_batch(20, "a", "a"));
  EXPECT_TRUE(DirectorySchedule::ends_batch(20, "a", "b"));
  EXPECT_TRUE(DirectorySchedule::ends_batch(20, "a", "a/b"));
}

}  // namespace
}  // namespace quarvel
