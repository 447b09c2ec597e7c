#pragma once

// What the tests of the two plane decoders share: streams put together from
// pieces, table rows, and a decode into a pixel array exactly as large as
// the case says, so that a sanitizer build catches any access outside it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>

#include "base/bytes.h"
#include "tools/testkit/byte_writer.h"

namespace quarvel::plane_tests {

using testkit::ByteVector;

inline ByteVector repeated(std::size_t count, std::uint8_t value) {
  return ByteVector(count, value);
}

inline ByteVector join(std::initializer_list<ByteVector> parts) {
  testkit::ByteWriter writer;
  for (const ByteVector& part : parts) writer.bytes(part);
  return writer.take();
}

using PlaneDecoder = std::optional<std::size_t> (*)(Bytes source, MutableBytes pixels,
                                                    std::uint32_t bytes_per_pixel);

struct Decoded {
  std::optional<std::size_t> consumed;
  ByteVector pixels;
};

inline Decoded decode_with(PlaneDecoder decoder, const ByteVector& stream, std::size_t pixel_bytes,
                           std::uint32_t bytes_per_pixel) {
  const ByteVector source(stream);
  Decoded result{std::nullopt, ByteVector(pixel_bytes, 0)};
  result.consumed = decoder(source, result.pixels, bytes_per_pixel);
  return result;
}

// A stream that decodes: the pixels it leaves and the bytes it takes.
struct PlaneCase {
  std::string name;
  std::uint32_t bytes_per_pixel;
  std::size_t pixel_bytes;
  ByteVector stream;
  ByteVector expected_pixels;
  std::size_t expected_consumed;
};

// A stream the decoder must decline.
struct MalformedPlaneCase {
  std::string name;
  std::uint32_t bytes_per_pixel;
  std::size_t pixel_bytes;
  ByteVector stream;
};

inline void PrintTo(const PlaneCase& c, std::ostream* os) {
  *os << c.name;
}
inline void PrintTo(const MalformedPlaneCase& c, std::ostream* os) {
  *os << c.name;
}

template <typename Case>
std::string case_name(const testing::TestParamInfo<Case>& param) {
  return param.param.name;
}

}  // namespace quarvel::plane_tests
