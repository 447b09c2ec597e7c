// The Shift-JIS lead-byte rule of the engine's names: a byte in 0x81-0x9F or
// 0xE0-0xEF starts a two-byte character, and the byte after it (0x5C, the
// backslash, among others) is never taken for a separator or changed.
#pragma once

#include <cstdint>

namespace quarvel {

constexpr bool is_shift_jis_lead_byte(std::uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xEF);
}

constexpr bool is_path_separator(std::uint8_t byte) {
  return byte == '/' || byte == '\\';
}

}  // namespace quarvel
