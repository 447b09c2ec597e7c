// POSIX side of the console: a terminal takes UTF-8 as it is, and nothing
// starts a program in a window of its own.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/host.h"

namespace quarvel::host {

void write_output_stream(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

ConsoleStart console_start() {
  return {};
}

void wait_for_key() {}

std::string absolute_path(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  char* directory = ::getcwd(nullptr, 0);
  if (directory == nullptr) return path;
  std::string absolute = directory;
  std::free(directory);
  if (absolute.back() != '/') absolute += '/';
  return absolute + path;
}

}  // namespace quarvel::host
