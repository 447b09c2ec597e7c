#include "base/format_string.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace quarvel {

std::string format_string(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  // The values are formatted twice, once to measure and once to write, and a
  // va_list can be walked only once.
  std::va_list measuring;
  va_copy(measuring, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);

  std::string text;
  if (length > 0) {
    // Writing into the string's own storage; the terminating zero goes into
    // the byte a std::string always keeps behind its last character.
    text.resize(static_cast<std::size_t>(length));
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    // A "%c" of zero ends the text there, as it ends any C string.
    text.resize(std::strlen(text.c_str()));
  }
  va_end(arguments);
  return text;
}

std::string grouped_digits(std::uint64_t count) {
  const std::string digits = std::to_string(count);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

}  // namespace quarvel
