// Decoding archive names, which are CP932 bytes (Shift-JIS as Windows writes
// it), into UTF-8 for hosts whose names are UTF-8, and encoding host names
// back into CP932.
#pragma once

#include <string>
#include <string_view>

namespace quarvel {

// Appends the UTF-8 form of `text` to `out` when every character of it
// decodes as CP932: ASCII, half-width katakana 0xA1-0xDF and the code page's
// two-byte characters, the user-defined area included. Otherwise returns false
// and leaves `out` as it was: a lone 0x80, 0xA0 or 0xFD-0xFF, a first byte
// without its second, or a pair the code page does not define.
bool append_cp932_as_utf8(std::string_view text, std::string& out);

enum class Utf8ToCp932 { converted, not_utf8, not_in_cp932 };

// Appends the CP932 form of `text` to `out` when it is well-formed UTF-8 and
// every character of it has a CP932 code. A character with several codes
// gets the first in code order (the JIS X 0208 one before the vendor
// extensions), which decodes back to the same character. On failure `out` is
// left as it was.
Utf8ToCp932 append_utf8_as_cp932(std::string_view text, std::string& out);

}  // namespace quarvel
