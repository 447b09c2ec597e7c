// Byte spans, bounds-checked little-endian loads and the stores that mirror
// them. Every read of archive or image bytes goes through these, so a length
// always travels with a pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quarvel {

using Bytes = std::span<const std::uint8_t>;
using MutableBytes = std::span<std::uint8_t>;

// Whether [offset, offset + count) lies inside a buffer of `size` bytes,
// computed without overflow.
constexpr bool range_fits(std::uint64_t size, std::uint64_t offset, std::uint64_t count) {
  return offset <= size && count <= size - offset;
}

template <typename T>
std::optional<T> load_le(Bytes bytes, std::uint64_t offset) {
  if (!range_fits(bytes.size(), offset, sizeof(T))) return std::nullopt;
  T value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    // Inside the buffer, so the index fits its size type.
    const auto at = static_cast<std::size_t>(offset + i);
    value = static_cast<T>(value | static_cast<T>(static_cast<T>(bytes[at]) << (8 * i)));
  }
  return value;
}

inline std::optional<std::uint8_t> load_u8(Bytes bytes, std::uint64_t offset) {
  return load_le<std::uint8_t>(bytes, offset);
}
inline std::optional<std::uint16_t> load_u16(Bytes bytes, std::uint64_t offset) {
  return load_le<std::uint16_t>(bytes, offset);
}
inline std::optional<std::uint32_t> load_u32(Bytes bytes, std::uint64_t offset) {
  return load_le<std::uint32_t>(bytes, offset);
}
inline std::optional<std::int32_t> load_i32(Bytes bytes, std::uint64_t offset) {
  auto raw = load_u32(bytes, offset);
  if (!raw) return std::nullopt;
  return static_cast<std::int32_t>(*raw);
}

// Stores `value` little-endian at `offset`, which the caller laid out inside
// the buffer (a header's field, a length it comes back to fill in).
template <typename T>
void store_le(MutableBytes bytes, std::size_t offset, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

inline void store_u16(MutableBytes bytes, std::size_t offset, std::uint16_t value) {
  store_le(bytes, offset, value);
}
inline void store_u32(MutableBytes bytes, std::size_t offset, std::uint32_t value) {
  store_le(bytes, offset, value);
}

// Appends `value` little-endian.
template <typename T>
void append_le(std::vector<std::uint8_t>& out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i)
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline void append_u16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  append_le(out, value);
}
inline void append_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  append_le(out, value);
}

// The sub-span [offset, offset + count), or nothing when it does not fit.
inline std::optional<Bytes> sub_bytes(Bytes bytes, std::uint64_t offset, std::uint64_t count) {
  if (!range_fits(bytes.size(), offset, count)) return std::nullopt;
  return bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
}

// Whether the buffer starts with the given text (no terminating zero).
template <std::size_t N>
bool starts_with_text(Bytes bytes, const char (&text)[N]) {
  constexpr std::size_t length = N - 1;
  if (bytes.size() < length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (bytes[i] != static_cast<std::uint8_t>(text[i])) return false;
  }
  return true;
}

}  // namespace quarvel
