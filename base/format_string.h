// printf-style formatting into a string of whatever length the text needs.
#pragma once

#include <cstdint>
#include <string>

namespace quarvel {

// The formatted text, exactly as long as it is. A format the C library
// refuses (a negative measured length) gives the empty string.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string
format_string(const char* format, ...);

// A count in digits grouped by threes, as a person reads a size: "262,144".
std::string grouped_digits(std::uint64_t count);

}  // namespace quarvel
