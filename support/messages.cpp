#include "support/messages.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "support/host/host.h"

namespace quarvel {

void report(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list measuring;
  va_copy(measuring, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  va_end(arguments);
  // Written whole and unbuffered, past the C streams: a console gets the
  // names as wide characters and a redirected stream the UTF-8 bytes, with
  // no line-end translation.
  host::write_error_stream(text);
}

}  // namespace quarvel
