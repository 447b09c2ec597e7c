/*
 * Judges an archive path on views into the caller's bytes, copying nothing, so the result is good
 * only as long as the input lives. Stripping comes first, and the component check sees only what
 * is left.
 */
#include "output/containment.h"

#include "text/shift_jis.h"

namespace quarvel {
namespace {

bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

bool has_parent_component(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !is_path_separator(static_cast<std::uint8_t>(path[end]))) ++end;
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

ContainedPath contain_output_path(std::string_view path) {
  ContainedPath result{Containment::inside, path};
  for (;;) {
    std::string_view& rest = result.path;
    if (!rest.empty() && is_path_separator(static_cast<std::uint8_t>(rest[0]))) {
      rest.remove_prefix(1);
    } else if (rest.size() >= 2 && is_ascii_letter(rest[0]) && rest[1] == ':') {
      rest.remove_prefix(2);
    } else {
      break;
    }
    result.verdict = Containment::reduced_absolute;
  }
  // Checked last so that ".." outranks the reduced verdict: "/C:/../a" loses "/", "C:" and "/",
  // and the "../a" left is a parent_reference.
  if (has_parent_component(result.path)) result.verdict = Containment::parent_reference;
  return result;
}

}  // namespace quarvel
