// Error numbers are the C run-time's on every host: the POSIX calls and the
// Windows run-time's low-level file calls both report through errno.
#include <cerrno>
#include <cstring>

#include "support/host/host.h"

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

}  // namespace quarvel::host
