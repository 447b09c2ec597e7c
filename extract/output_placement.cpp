/*
 * Decides which host path an archive path gets and whether its output must be skipped. The path is
 * first contained below the working directory, then put in host form, and the limits and Windows
 * name rules are applied to that form. The overload without rules uses the host's own.
 */
#include "extract/output_placement.h"

#include "extract/containment.h"
#include "support/host_names.h"
#include "support/limits.h"
#include "support/windows_names.h"

namespace quarvel {
namespace {

bool has_overlong_component(std::string_view host_path) {
  // For "ab/c" the ends are 2 and 4; start then becomes 5, past the size, which stops the loop.
  std::size_t start = 0;
  while (start <= host_path.size()) {
    std::size_t end = host_path.find('/', start);
    if (end == std::string_view::npos) end = host_path.size();
    if (end - start > kMaxOutputNameBytes) return true;
    start = end + 1;
  }
  return false;
}

std::optional<SkipReason> windows_name_skip(std::string_view host_path) {
  switch (windows_path_problem(host_path).problem) {
    case WindowsNameProblem::none:
      return std::nullopt;
    case WindowsNameProblem::device_name:
      return SkipReason::windows_device_name;
    case WindowsNameProblem::reserved_character:
      return SkipReason::windows_reserved_character;
    case WindowsNameProblem::trailing_dot_or_space:
      return SkipReason::windows_trailing_dot_or_space;
  }
  return std::nullopt;
}

std::string host_form(std::string_view archive_path, host::NameRules rules) {
  return host::maps_archive_names() ? archive_path_to_host(archive_path, rules)
                                    : std::string(archive_path);
}

}  // namespace

OutputPlacement place_output(std::string_view archive_path) {
  return place_output(archive_path, host::name_rules());
}

OutputPlacement place_output(std::string_view archive_path, host::NameRules rules) {
  OutputPlacement placement;
  const ContainedPath contained = contain_output_path(archive_path);
  if (contained.verdict == Containment::parent_reference) {
    placement.skip = SkipReason::leaves_working_directory;
    // The uncontained path is kept only so that the skip message can name the entry; archive_path
    // stays unset.
    placement.host_path = host_form(archive_path, rules);
    return placement;
  }
  placement.reduced_absolute = contained.verdict == Containment::reduced_absolute;
  placement.archive_path = contained.path;
  placement.host_path = host_form(contained.path, rules);
  // The first check that fails gives the reason, so an overlong path is not searched for overlong
  // components. A path of exactly the limit passes.
  if (placement.host_path.size() > kMaxOutputPathBytes) {
    placement.skip = SkipReason::path_too_long;
  } else if (has_overlong_component(placement.host_path)) {
    placement.skip = SkipReason::name_too_long;
  } else if (rules == host::NameRules::windows) {
    placement.skip = windows_name_skip(placement.host_path);
  }
  return placement;
}

}  // namespace quarvel
