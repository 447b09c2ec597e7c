// Decoding archive names, which are CP932 bytes (Shift-JIS as Windows writes
// it), into UTF-8 for hosts whose names are UTF-8.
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

}  // namespace quarvel
