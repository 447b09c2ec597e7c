// Messages of the program: one line each, on the standard error stream.
#pragma once

namespace quarvel {

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void report(const char* format, ...);

}  // namespace quarvel
