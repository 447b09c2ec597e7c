// BMP files built field by field, and the readable ones each with what the
// reader must deliver: the decoder's tests take them as bytes, bmpcopy's
// file reading from a file, against the same expectations.
#ifndef QUARVEL_TESTS_SUPPORT_LIB_BMP_READ_CASES_H
#define QUARVEL_TESTS_SUPPORT_LIB_BMP_READ_CASES_H

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <vector>

#include "codecs/picture/bmp_reader.h"
#include "tools/testkit/byte_writer.h"

namespace quarvel::testing_support {

// What palette storage holds where the reader must leave it alone.
inline constexpr std::uint32_t kUntouched = 0xDEADBEEF;
inline constexpr std::uint32_t kBitFields = 3;
inline constexpr std::int32_t kMostNegative = std::numeric_limits<std::int32_t>::min();

// A colour table of `entries` entries whose four bytes differ in every
// entry, the reserved one too, and the palette the reader delivers for it.
testkit::ByteVector colour_table(std::uint32_t entries);
std::vector<std::uint32_t> palette_of(std::uint32_t entries);

// The same file with a 32-bit field replaced.
testkit::ByteVector with_u32(testkit::ByteVector file, std::size_t offset, std::uint32_t value);

// The same file with a longer information header: zero bytes after the first
// 40, and the offsets moved to match.
testkit::ByteVector with_info_size(testkit::ByteVector file, std::uint32_t size);

testkit::ByteVector bmp(std::int32_t width, std::int32_t height, std::uint16_t bit_count,
                        testkit::ByteVector pixels, testkit::ByteVector table = {},
                        std::uint32_t colours_used = 0,
                        std::optional<std::uint32_t> pixel_offset = std::nullopt);

struct ReadCase {
  const char* label;
  testkit::ByteVector file;
  std::uint32_t flags;
  std::uint32_t width, height, bytes_per_pixel, stride;
  testkit::ByteVector pixels;
  // The colour table delivered, or nothing when the storage must stay as it was.
  std::optional<std::vector<std::uint32_t>> palette;
};

void PrintTo(const ReadCase& row, std::ostream* out);

// Every readable file, one row per layout, depth, flag and edge.
std::vector<ReadCase> bmp_read_cases();

class BmpReaderCase : public testing::TestWithParam<ReadCase> {
 protected:
  void expect_delivered(const ImageRead& image, std::uint32_t palette_count,
                        const std::array<std::uint32_t, 256>& palette);
};

}  // namespace quarvel::testing_support

#endif  // QUARVEL_TESTS_SUPPORT_LIB_BMP_READ_CASES_H
