/*
 * Builds a comparison key from a UTF-8 name in one pass. ASCII is folded directly; two- and
 * three-byte characters are decoded, looked up in the fold table and encoded again. Whatever does
 * not decode is copied a byte at a time.
 */
#include "text/case_folding.h"

#include <algorithm>
#include <cstdint>

#include "text/case_fold_table.h"

namespace quarvel {
namespace {

// The binary search needs kCaseFolds sorted by unit. It lands on the first entry not below the
// unit, so equality must still be checked; a unit without an entry folds to itself.
char32_t folded(char32_t unit) {
  const CaseFold* begin = kCaseFolds;
  const CaseFold* end = kCaseFolds + kCaseFoldCount;
  const CaseFold* found = std::lower_bound(
      begin, end, unit, [](const CaseFold& fold, char32_t value) { return fold.unit < value; });
  return found != end && found->unit == unit ? found->folded : unit;
}

bool is_continuation(std::uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

// Handles points below 0x10000 only; 0xE9 becomes C3 A9.
void append_utf8(char32_t point, std::string& out) {
  if (point < 0x80) {
    out.push_back(static_cast<char>(point));
  } else if (point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (point >> 6)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  }
}

}  // namespace

std::string fold_case(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  std::size_t i = 0;
  while (i < name.size()) {
    const auto byte = static_cast<std::uint8_t>(name[i]);
    if (byte < 0x80) {
      out.push_back(byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : name[i]);
      ++i;
      continue;
    }
    // A character of two or three bytes, well formed (no overlong form, no
    // surrogate): the Basic Multilingual Plane, where the folds are.
    const std::size_t left = name.size() - i;
    const auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(name[i + k]); };
    char32_t point = 0;
    std::size_t length = 0;
    // Leads 0xC0 and 0xC1 could only begin overlong forms, so the range starts at 0xC2.
    if (byte >= 0xC2 && byte <= 0xDF && left >= 2 && is_continuation(at(1))) {
      point = (char32_t{byte} & 0x1F) << 6 | (at(1) & 0x3F);
      length = 2;
    } else if (byte >= 0xE0 && byte <= 0xEF && left >= 3 && is_continuation(at(1)) &&
               is_continuation(at(2))) {
      // For example, E3 81 82 gives 0x3000 | 0x40 | 0x02 = 0x3042.
      point = (char32_t{byte} & 0x0F) << 12 | char32_t{at(1) & 0x3Fu} << 6 | (at(2) & 0x3F);
      if (point >= 0x800 && (point < 0xD800 || point > 0xDFFF)) length = 3;
    }
    // Only one byte is consumed, so decoding can resume at a valid character right after a broken
    // one.
    if (length == 0) {
      out.push_back(name[i]);
      ++i;
      continue;
    }
    append_utf8(folded(point), out);
    i += length;
  }
  return out;
}

}  // namespace quarvel
