/*
 * Pins the bytes that the run-length and back-reference token builders emit, and the arguments
 * they refuse.
 */
#include "tools/testkit/plane_encoders.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quarvel::testkit {
namespace {

TEST(PlaneTokenBuilders, CodeCountsAndDistancesAsTheDecodersRead) {
  // A run's first byte is 257 minus its count: 2 gives 0xFF and 129 gives 0x80.
  EXPECT_EQ(rle_run(2, 0x55), (ByteVector{0xFF, 0x55}));
  EXPECT_EQ(rle_run(129, 0x55), (ByteVector{0x80, 0x55}));
  EXPECT_EQ(rle_literals({0x09}), (ByteVector{0x00, 0x09}));
  EXPECT_EQ(rle_plane({0xFF, 0x55}), (ByteVector{0x02, 0x00, 0x00, 0x00, 0xFF, 0x55}));

  // The escape value is skipped as a distance code.
  EXPECT_EQ(lz_reference(0x80, 0, 9), (ByteVector{0x80, 0x00, 0x09}));
  EXPECT_EQ(lz_reference(0x80, 127, 9), (ByteVector{0x80, 0x7F, 0x09}));
  // Distances at or above the escape move up by one, since a doubled escape means a literal.
  EXPECT_EQ(lz_reference(0x80, 128, 9), (ByteVector{0x80, 0x81, 0x09}));
  EXPECT_EQ(lz_reference(0x80, 254, 9), (ByteVector{0x80, 0xFF, 0x09}));
  EXPECT_EQ(lz_reference(0x00, 0, 9), (ByteVector{0x00, 0x01, 0x09}));
  EXPECT_EQ(lz_reference(0xFF, 254, 9), (ByteVector{0xFF, 0xFE, 0x09}));
  EXPECT_EQ(lz_literal(0x80, 0x80), (ByteVector{0x80, 0x80}));
  // The size 6 includes the five header bytes; rle_plane counts its payload alone.
  EXPECT_EQ(lz_plane(0x80, {0x01}), (ByteVector{0x80, 0x06, 0x00, 0x00, 0x00, 0x01}));
}

TEST(PlaneTokenBuilders, RefuseWhatNoTokenCanHold) {
  EXPECT_THROW(rle_run(1, 0), std::invalid_argument);
  // 257 - 130 is 0x7F, which already means 128 literals.
  EXPECT_THROW(rle_run(130, 0), std::invalid_argument);
  EXPECT_THROW(rle_literals({}), std::invalid_argument);
  EXPECT_THROW(rle_literals(ByteVector(129)), std::invalid_argument);
  EXPECT_THROW(lz_reference(0x00, 255, 1), std::invalid_argument);
}

}  // namespace
}  // namespace quarvel::testkit
