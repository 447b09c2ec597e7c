// The digits a message states for a limit are the limit's own.
#include "base/limits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace quarvel {
namespace {

TEST(Limits, TextsAreTheLimitsInDecimal) {
  EXPECT_EQ(std::string_view(kLimitText<0>), "0");
  EXPECT_EQ(std::string_view(kLimitText<9>), "9");
  EXPECT_EQ(std::string_view(kLimitText<10>), "10");
  EXPECT_EQ(std::string_view(kLimitText<UINT64_MAX>), "18446744073709551615");
  EXPECT_EQ(std::string_view(kLimitText<kMaxArchiveEntries>), "65535");
  EXPECT_EQ(std::string_view(kLimitText<kMaxArchiveBytes>), "2147483647");
  EXPECT_EQ(std::string_view(kLimitText<kMaxRecordSide>), "65535");
}

}  // namespace
}  // namespace quarvel
