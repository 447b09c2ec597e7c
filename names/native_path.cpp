/*
 * Rewrites a leading Cygwin drive into drive-letter form by looking at the first bytes only, and
 * applies this to user paths only when the host asks for it.
 */
#include "names/native_path.h"

#include "host/host.h"

namespace quarvel {
namespace {

constexpr std::string_view kCygdrive = "/cygdrive/";

// The drive letter at `letter` with a colon, then the rest of the path.
std::string drive_form(std::string_view path, std::size_t letter) {
  return std::string(1, path[letter]) + ":" + std::string(path.substr(letter + 1));
}

}  // namespace

std::string to_native_path(std::string_view path) {
  // The drive must be a whole component: "/cygdrive/c/x" gives "c:/x", while "/cygdrive/cd/x"
  // matches neither test and stays whole.
  if (path.starts_with(kCygdrive) && path.size() > kCygdrive.size() &&
      path[kCygdrive.size()] != '/' &&
      (path.size() == kCygdrive.size() + 1 || path[kCygdrive.size() + 1] == '/')) {
    return drive_form(path, kCygdrive.size());
  }
  if (path.size() >= 3 && path[0] == '/' && path[1] != '/' && path[2] == '/') {
    return drive_form(path, 1);
  }
  return std::string(path);
}

std::string host_path_from_user(std::string_view path) {
  return host::converts_cygwin_paths() ? to_native_path(path) : std::string(path);
}

}  // namespace quarvel
