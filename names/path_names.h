// Pieces of a path, taken apart byte by byte: "/" and the backslash end a
// component and "." starts an extension. No character-set conversion happens.
#pragma once

#include <string>
#include <string_view>

namespace quarvel {

// The path without the extension of its last component. Every single byte is
// looked at, so the second byte of a Shift-JIS character can end a component
// here (the converters name their output after this, and a name that behaves
// so is kept whole rather than cut at a dot that may not be its own).
std::string get_file_prefix(std::string_view path);
// Its length.
std::size_t file_prefix_length(std::string_view path);

// The last component; separators hidden inside a Shift-JIS character do not
// count. A path that ends with a separator gives the empty string.
std::string get_filename(std::string_view path);

// The extension of the last component with its dot, or the empty string.
std::string get_file_extension(std::string_view path);

// ASCII letters lower-cased; both bytes of a Shift-JIS character, and every
// byte from 0x80 upward, stay as they are.
std::string to_lowercase(std::string_view text);

}  // namespace quarvel
