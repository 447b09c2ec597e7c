// Little-endian stores put bytes where the loads find them, whatever the
// host's byte order, and touch nothing around them; loads refuse ranges
// that pass the end.
#include "base/bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quarvel {
namespace {

TEST(Bytes, StoresAreLittleEndianAndMirrorTheLoads) {
  std::vector<std::uint8_t> bytes(8, 0xEE);
  store_u32(bytes, 1, 0x04030201);
  store_u16(bytes, 5, 0x0605);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xEE, 1, 2, 3, 4, 5, 6, 0xEE}));
  EXPECT_EQ(load_u32(bytes, 1), 0x04030201u);
  EXPECT_EQ(load_u16(bytes, 5), 0x0605u);
  EXPECT_EQ(load_u32(bytes, 5), std::nullopt);

  std::vector<std::uint8_t> appended{9};
  append_u16(appended, 0xBBAA);
  append_u32(appended, 0xFFEEDDCC);
  EXPECT_EQ(appended, (std::vector<std::uint8_t>{9, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}));
}

}  // namespace
}  // namespace quarvel
