// Error numbers are the C run-time's on every host: the POSIX calls and the
// Windows run-time's low-level file calls both report through errno.
#include <cerrno>
#include <cstring>

#include "host/host.h"

namespace quarvel::host {

std::string error_text(int error) {
  return std::strerror(error);
}

int error_exists() {
  return EEXIST;
}

int error_bad_handle() {
  return EBADF;
}

int error_no_space() {
  return ENOSPC;
}

int error_is_a_link() {
  return ELOOP;
}

Shortage shortage_of(int error) {
  switch (error) {
    case ENOMEM:
      return Shortage::memory;
    case EMFILE:
    case ENFILE:
      return Shortage::descriptors;
    case ENOSPC:
#if defined(EDQUOT)
    case EDQUOT:
#endif
      return Shortage::space;
    default:
      return Shortage::none;
  }
}

}  // namespace quarvel::host
