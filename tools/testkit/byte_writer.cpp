/*
 * Appends integers, text and raw bytes to one growing vector, low byte first. The appending
 * methods return the writer so that calls can be chained; patch_u32 changes bytes already there,
 * and take moves the vector out at the end. The free functions make small byte vectors directly.
 */
#include "tools/testkit/byte_writer.h"

namespace quarvel::testkit {

ByteWriter& ByteWriter::u8(std::uint8_t value) {
  data_.push_back(value);
  return *this;
}

ByteWriter& ByteWriter::u16(std::uint16_t value) {
  data_.push_back(static_cast<std::uint8_t>(value));
  data_.push_back(static_cast<std::uint8_t>(value >> 8));
  return *this;
}

ByteWriter& ByteWriter::u32(std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    data_.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  return *this;
}

ByteWriter& ByteWriter::bytes(const ByteVector& data) {
  data_.insert(data_.end(), data.begin(), data.end());
  return *this;
}

ByteWriter& ByteWriter::text(std::string_view text) {
  data_.insert(data_.end(), text.begin(), text.end());
  return *this;
}

ByteWriter& ByteWriter::zeros(std::size_t count) {
  data_.insert(data_.end(), count, 0);
  return *this;
}

// The field must already be written in full: at() throws std::out_of_range at the first byte past
// the end, after any bytes before it have been changed.
ByteWriter& ByteWriter::patch_u32(std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) {
    data_.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
  }
  return *this;
}

ByteVector bytes_of(std::string_view text) {
  return ByteVector(text.begin(), text.end());
}

ByteVector counting(std::size_t count, std::uint8_t first) {
  ByteVector bytes(count);
  // The cast wraps, so four bytes from 254 are 254, 255, 0, 1.
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

ByteVector concat(std::initializer_list<ByteVector> parts) {
  ByteVector all;
  for (const ByteVector& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace quarvel::testkit
