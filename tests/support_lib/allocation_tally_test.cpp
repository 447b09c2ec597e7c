// The tally behind the tests of what inputs cost must see the program's
// allocations, or those tests would pass on nothing.
#include "tests/support_lib/allocation_tally.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "codecs/picture/image_buffer.h"

namespace quarvel::testing_support {
namespace {

// Keeps the compiler from leaving out an allocation whose block is never used.
void keep(void* block) {
  asm volatile("" : : "r"(block) : "memory");
}

TEST(AllocationTally, SeesNewAndTheCAllocatorAndOnlyWhileAlive) {
  if (!testing_support::AllocationTally::available()) GTEST_SKIP() << "no tally of the heap here";
  std::unique_ptr<char[]> before(new char[1000]);
  keep(before.get());
  std::uint64_t bytes = 0;
  std::uint64_t largest = 0;
  {
    AllocationTally tally;
    std::unique_ptr<char[]> array(new char[3000]);
    keep(array.get());
    void* block = std::calloc(50, 100);
    keep(block);
    std::free(block);
    std::optional<ImageBuffer> image = ImageBuffer::create(100, 10, 4);  // 4000 pixel bytes
    bytes = tally.bytes();
    largest = tally.largest();
  }
  EXPECT_GE(bytes, 3000u + 5000u + 4000u);
  EXPECT_LT(bytes, 3000u + 5000u + 4000u + 1000u);
  EXPECT_EQ(largest, 5000u);
}

}  // namespace
}  // namespace quarvel::testing_support
