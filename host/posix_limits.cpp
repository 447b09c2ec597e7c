// POSIX host: what the process's limits leave to the extraction pipeline.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
// After a C library header, which tells whether it is glibc.
#if defined(__GLIBC__)
#include <malloc.h>
#include <pthread.h>
#endif

#include <cerrno>
#include <vector>

#include "host/host.h"

namespace quarvel::host {

std::size_t spare_descriptors(std::size_t at_most) {
  std::vector<int> opened;
  opened.reserve(at_most);
  int error = 0;
  while (opened.size() < at_most) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      error = errno;
      break;
    }
    opened.push_back(fd);
  }
  for (const int fd : opened) ::close(fd);
  // Without a /dev/null to count with, nothing can be told.
  if (opened.empty() && shortage_of(error) != Shortage::descriptors) return at_most;
  return opened.size();
}

void economise_thread_reservations() {
#if defined(__GLIBC__)
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  ::mallopt(M_ARENA_MAX, 1);
  pthread_attr_t attributes;
  if (::pthread_getattr_default_np(&attributes) != 0) return;
  std::size_t stack = 0;
  if (::pthread_attr_getstacksize(&attributes, &stack) == 0 && stack > kThreadStackBytes &&
      ::pthread_attr_setstacksize(&attributes, kThreadStackBytes) == 0) {
    ::pthread_setattr_default_np(&attributes);
  }
  ::pthread_attr_destroy(&attributes);
#endif
}

}  // namespace quarvel::host
