#include "names/host_names.h"

#include "host/host.h"
#include "names/windows_names.h"
#include "text/cp932.h"
#include "text/directory_separators.h"

namespace quarvel {

namespace {

void append_component(std::string_view component, host::NameRules rules, std::string& host) {
  // A name that is no CP932 is still written, under a name that shows
  // exactly what the archive held.
  if (append_cp932_as_utf8(component, host)) return;
  if (rules == host::NameRules::windows) {
    append_latin1_as_utf8(component, host);
  } else {
    host.append(component);
  }
}

}  // namespace

std::string archive_path_to_host(std::string_view archive_path) {
  return archive_path_to_host(archive_path, host::name_rules());
}

std::string archive_path_to_host(std::string_view archive_path, host::NameRules rules) {
  std::string host;
  // No byte grows into more than three (half-width katakana; two as a Latin-1
  // character), so this is the only allocation.
  host.reserve(archive_path.size() * 3);
  std::size_t component_start = 0;
  for_each_directory_separator(archive_path, [&](std::size_t separator) {
    append_component(archive_path.substr(component_start, separator - component_start), rules,
                     host);
    host.push_back('/');
    component_start = separator + 1;
  });
  append_component(archive_path.substr(component_start), rules, host);
  return host;
}

}  // namespace quarvel
