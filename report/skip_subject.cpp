#include "report/skip_subject.h"

#include "names/host_names.h"

namespace quarvel {

std::string skip_subject(std::string_view archive_name, std::size_t index,
                         std::string_view host_path, std::optional<SkipReason> refused,
                         std::string_view converter_suffix) {
  if (!refused || (names_its_path(*refused) && !host_path.empty())) {
    return std::string(host_path);
  }
  std::string subject = std::string(archive_name) + ": entry " + std::to_string(index);
  if (!converter_suffix.empty()) subject += " as " + archive_path_to_host(converter_suffix);
  return subject;
}

}  // namespace quarvel
