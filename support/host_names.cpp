#include "support/host_names.h"

#include "support/host/host.h"
#include "support/shift_jis.h"

namespace quarvel {

std::string archive_path_to_host(std::string_view archive_path) {
  std::string host(archive_path);
  if (!host::maps_archive_names()) return host;
  for (std::size_t i = 0; i < host.size(); ++i) {
    auto byte = static_cast<std::uint8_t>(host[i]);
    if (is_shift_jis_lead_byte(byte)) {
      ++i;
    } else if (byte == '\\') {
      host[i] = '/';
    }
  }
  return host;
}

}  // namespace quarvel
