#include "support/native_path.h"

#include "support/host/host.h"

namespace quarvel {

void replace_all(std::string& text, std::string_view what, std::string_view with) {
  if (what.empty()) return;
  std::size_t position = 0;
  while ((position = text.find(what, position)) != std::string::npos) {
    text.replace(position, what.size(), with);
    position += with.size();
  }
}

namespace {

// Moves the character after the leading slash to the front and puts a colon
// after it: "/c..." becomes "c:...".
void make_drive_prefix(std::string& path) {
  path[0] = path[1];
  path[1] = ':';
}

}  // namespace

std::string to_native_path(std::string_view path) {
  std::string converted(path);
  if (converted.empty() || converted[0] != '/') return converted;

  if (converted.find("/cygdrive/") != std::string::npos) {
    replace_all(converted, "/cygdrive", "");
    // Too little left to hold a drive letter ("/cygdrive/" alone): it can only
    // fail to open, so it is left as the removal made it.
    if (converted.size() >= 2) make_drive_prefix(converted);
    return converted;
  }

  if (converted.size() < 3 || converted[1] == '/' || converted[2] != '/') return converted;
  make_drive_prefix(converted);
  return converted;
}

std::string host_path_from_user(std::string_view path) {
  return host::converts_cygwin_paths() ? to_native_path(path) : std::string(path);
}

}  // namespace quarvel
