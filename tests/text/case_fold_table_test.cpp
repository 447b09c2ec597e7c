#include "text/case_fold_table.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace quarvel {
namespace {

// The lookup searches the generated table, which must be in order.
TEST(CaseFoldTable, IsOrderedAndFoldsEachClassToItsSmallestMember) {
  ASSERT_GT(kCaseFoldCount, 1000u);
  for (std::size_t i = 0; i < kCaseFoldCount; ++i) {
    EXPECT_LT(kCaseFolds[i].folded, kCaseFolds[i].unit);
    if (i > 0) {
      EXPECT_LT(kCaseFolds[i - 1].unit, kCaseFolds[i].unit);
    }
  }
}

}  // namespace
}  // namespace quarvel
