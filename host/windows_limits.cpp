// Windows host: what the process's limits leave to the extraction pipeline.
// The run-time's table of descriptors holds thousands, and a process has no
// limit of its address space short of the machine's.
#include "host/host.h"

namespace quarvel::host {

std::size_t spare_descriptors(std::size_t at_most) {
  return at_most;
}

void economise_thread_reservations() {}

}  // namespace quarvel::host
