#include "support/host_names.h"

#include "support/cp932.h"
#include "support/directory_separators.h"
#include "support/host/host.h"

namespace quarvel {

namespace {

void append_component(std::string_view component, std::string& host) {
  // A name that is no CP932 keeps its bytes: the file is still written, under
  // a name that shows exactly what the archive held.
  if (!append_cp932_as_utf8(component, host)) host.append(component);
}

}  // namespace

std::string archive_path_to_host(std::string_view archive_path) {
  if (!host::maps_archive_names()) return std::string(archive_path);
  std::string host;
  // No byte grows into more than three (half-width katakana), so this is the
  // only allocation.
  host.reserve(archive_path.size() * 3);
  std::size_t component_start = 0;
  for_each_directory_separator(archive_path, [&](std::size_t separator) {
    append_component(archive_path.substr(component_start, separator - component_start), host);
    host.push_back('/');
    component_start = separator + 1;
  });
  append_component(archive_path.substr(component_start), host);
  return host;
}

}  // namespace quarvel
