#include "support/messages.h"

#include <cstdarg>
#include <cstdio>

namespace quarvel {

void report(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fflush(stderr);
}

}  // namespace quarvel
