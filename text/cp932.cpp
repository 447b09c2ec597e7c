/*
 * Converts names between CP932 and UTF-8. Decoding reads the single-byte and double-byte tables
 * directly; encoding uses a reverse table derived from those same tables, so the two directions
 * agree. Both public functions leave the output string unchanged on failure, one by converting
 * into a temporary, the other by cutting back to the old length.
 */
#include "text/cp932.h"

#include <cstdint>
#include <memory>
#include <optional>

#include "text/cp932_table.h"

namespace quarvel {

namespace {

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
  // The range check keeps the index inside the lead byte's row, which holds kCp932TrailCount
  // entries. The caller must already know that lead is a lead byte.
  if (trail < kCp932FirstTrailByte || trail > kCp932LastTrailByte) return 0;
  return kCp932DoubleByte[cp932_lead_row(lead) * kCp932TrailCount +
                          (std::size_t{trail} - kCp932FirstTrailByte)];
}

// CP932 code of every code point of the Basic Multilingual Plane (the only
// ones the code page reaches), 0 where it has none; built on first use.
const std::uint16_t* cp932_codes() {
  // A function-local static is initialised once, even with several threads calling, and the
  // returned pointer stays valid until the program's static objects are destroyed.
  static const std::unique_ptr<std::uint16_t[]> codes = [] {
    auto table = std::make_unique<std::uint16_t[]>(0x10000);
    for (unsigned byte = 0; byte < 256; ++byte) {
      const std::uint16_t code_point = kCp932SingleByte[byte];
      // A slot that is already filled is left alone, here and in the loop below. Single bytes come
      // first and pairs follow in ascending order, so the lowest code wins.
      if (code_point != kCp932LeadByte && code_point != kCp932NotDecodable &&
          table[code_point] == 0) {
        table[code_point] = static_cast<std::uint16_t>(byte);
      }
    }
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
      // The range also spans single-byte codes such as the katakana at 0xA1-0xDF, which have no
      // row of pairs.
      if (kCp932SingleByte[lead] != kCp932LeadByte) continue;
      for (unsigned trail = kCp932FirstTrailByte; trail <= kCp932LastTrailByte; ++trail) {
        const std::uint16_t code_point =
            decode_pair(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail));
        if (code_point != 0 && table[code_point] == 0) {
          // Lead 0x82 with trail 0xA0 is stored as 0x82A0.
          table[code_point] = static_cast<std::uint16_t>(lead << 8 | trail);
        }
      }
    }
    return table;
  }();
  return codes.get();
}

// The code point of the UTF-8 sequence at `i`, advancing `i`; nothing for a
// malformed, overlong or surrogate sequence.
std::optional<std::uint32_t> next_code_point(std::string_view text, std::size_t& i) {
  // The caller must pass an `i` inside the text, because the first byte is read unchecked.
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
  const std::uint8_t first = byte(i);
  if (first < 0x80) {
    ++i;
    return first;
  }
  std::size_t length = 0;
  std::uint32_t value = 0;
  // The smallest value that needs this many bytes. C0 80 decodes to 0, below 0x80, and is refused
  // as overlong.
  std::uint32_t minimum = 0;
  if ((first & 0xE0) == 0xC0) {
    length = 2, value = first & 0x1Fu, minimum = 0x80;
  } else if ((first & 0xF0) == 0xE0) {
    length = 3, value = first & 0x0Fu, minimum = 0x800;
  } else if ((first & 0xF8) == 0xF0) {
    length = 4, value = first & 0x07u, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  // Must come before the loop, which reads up to length - 1 bytes past `i`.
  if (text.size() - i < length) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
    value = value << 6 | (byte(i + k) & 0x3Fu);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  i += length;
  return value;
}

}  // namespace

Utf8ToCp932 append_utf8_as_cp932(std::string_view text, std::string& out) {
  std::string converted;
  converted.reserve(text.size());
  bool unmapped = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::optional<std::uint32_t> code_point = next_code_point(text, i);
    if (!code_point) return Utf8ToCp932::not_utf8;
    // The reverse table uses 0 for "no code", so a NUL character has to be handled before the
    // lookup.
    if (*code_point == 0) {
      converted.push_back('\0');
      continue;
    }
    // The table ends at 0xFFFF; larger code points count as unmapped without being looked up.
    const std::uint16_t code = *code_point < 0x10000 ? cp932_codes()[*code_point] : 0;
    if (code == 0) {
      // The scan goes on, because malformed bytes further along would change the result to
      // not_utf8.
      unmapped = true;
    } else if (code > 0xFF) {
      // The lead byte is the high half, so 0x82A0 is written as 82 then A0.
      converted.push_back(static_cast<char>(code >> 8));
      converted.push_back(static_cast<char>(code & 0xFF));
    } else {
      converted.push_back(static_cast<char>(code));
    }
  }
  // Malformed UTF-8 anywhere wins over an unmapped character: such a name is
  // not text, and keeps its bytes.
  if (unmapped) return Utf8ToCp932::not_in_cp932;
  out.append(converted);
  return Utf8ToCp932::converted;
}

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

  // Remembers the caller's length, so a failure after some characters were appended can be undone.
  const std::size_t kept = out.size();
  out.append(text.substr(0, ascii));
  std::size_t i = ascii;
  while (i < size) {
    const std::uint8_t byte = bytes[i];
    std::uint16_t code_point = kCp932SingleByte[byte];
    if (code_point == kCp932LeadByte) {
      // A lead byte at the very end has no trail and is treated like an undefined pair.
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
  // Each break above leaves `i` short of the end, so reaching it means that everything decoded.
  if (i == size) return true;
  out.resize(kept);
  return false;
}

}  // namespace quarvel
