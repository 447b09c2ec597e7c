/*
 * Lets the three outcomes of one CP932 conversion attempt choose between the converted bytes, the
 * name unchanged and no name.
 */
#include "pack/tree_names.h"

#include "text/cp932.h"

namespace quarvel {

std::optional<std::string> archive_name_of(std::string_view host_name) {
  std::string name;
  switch (append_utf8_as_cp932(host_name, name)) {
    case Utf8ToCp932::converted:
      return name;
    case Utf8ToCp932::not_utf8:
      return std::string(host_name);
    case Utf8ToCp932::not_in_cp932:
      break;
  }
  return std::nullopt;
}

}  // namespace quarvel
