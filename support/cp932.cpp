/*
 * Decodes CP932 through lookup tables: a byte's entry is its code point or a marker for a lead
 * byte or an undecodable one, and a lead byte picks a row in the pair table.
 */
#include "support/cp932.h"

#include <cstdint>

#include "support/cp932_table.h"

namespace quarvel {

namespace {

// A 16-bit code point needs at most three bytes: U+3042 becomes E3 81 82.
void append_utf8(std::uint16_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// The code point of the pair at `lead`, or 0 when it does not decode.
std::uint16_t decode_pair(std::uint8_t lead, std::uint8_t trail) {
  // This range check keeps the subtraction below from wrapping and the column inside its row.
  if (trail < kCp932FirstTrailByte || trail > kCp932LastTrailByte) return 0;
  return kCp932DoubleByte[cp932_lead_row(lead) * kCp932TrailCount +
                          (std::size_t{trail} - kCp932FirstTrailByte)];
}

}  // namespace

bool append_cp932_as_utf8(std::string_view text, std::string& out) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();

  // Most names are plain ASCII, which the code page keeps as it is.
  std::size_t ascii = 0;
  while (ascii < size && bytes[ascii] < 0x80) ++ascii;
  if (ascii == size) {
    out.append(text);
    return true;
  }

  // The length on entry, to which a failed decode cuts `out` back.
  const std::size_t kept = out.size();
  out.append(text.substr(0, ascii));
  std::size_t i = ascii;
  while (i < size) {
    const std::uint8_t byte = bytes[i];
    std::uint16_t code_point = kCp932SingleByte[byte];
    if (code_point == kCp932LeadByte) {
      // A lead byte at the very end has no partner and fails like an undefined pair. Breaking
      // leaves `i` short of `size`, which marks the failure below.
      code_point = i + 1 < size ? decode_pair(byte, bytes[i + 1]) : 0;
      if (code_point == 0) break;
      i += 2;
    } else if (code_point == kCp932NotDecodable) {
      break;
    } else {
      ++i;
    }
    append_utf8(code_point, out);
  }
  if (i == size) return true;
  out.resize(kept);
  return false;
}

}  // namespace quarvel
