// Little-endian byte composition for building test inputs, valid or forged.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace quarvel::testkit {

using ByteVector = std::vector<std::uint8_t>;

class ByteWriter {
 public:
  ByteWriter& u8(std::uint8_t value);
  ByteWriter& u16(std::uint16_t value);
  ByteWriter& u32(std::uint32_t value);
  ByteWriter& bytes(const ByteVector& data);
  ByteWriter& text(std::string_view text);  // without a terminating zero
  ByteWriter& zeros(std::size_t count);
  // Overwrites a 32-bit field written earlier.
  ByteWriter& patch_u32(std::size_t offset, std::uint32_t value);

  std::size_t size() const { return data_.size(); }
  const ByteVector& data() const { return data_; }
  ByteVector take() { return std::move(data_); }

 private:
  ByteVector data_;
};

ByteVector bytes_of(std::string_view text);

// `count` bytes first, first + 1, ... (wrapping), easy to tell apart.
ByteVector counting(std::size_t count, std::uint8_t first = 1);

ByteVector concat(std::initializer_list<ByteVector> parts);

}  // namespace quarvel::testkit
