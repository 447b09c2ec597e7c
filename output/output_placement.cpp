#include "output/output_placement.h"

#include "base/limits.h"
#include "names/host_names.h"
#include "names/windows_names.h"
#include "output/containment.h"
#include "text/directory_separators.h"

namespace quarvel {
namespace {

// UTF-16 units of UTF-8 text: one a character, two beyond the Basic
// Multilingual Plane (a lead byte of four).
std::uint64_t utf16_units(std::string_view utf8) {
  std::uint64_t units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;
    if (byte >= 0xF0) ++units;
  }
  return units;
}

// The length of a host path or name as the host counts it: bytes of UTF-8
// on a POSIX host, UTF-16 units on Windows.
std::uint64_t host_length(std::string_view text, host::NameRules rules) {
  return rules == host::NameRules::windows ? utf16_units(text) : text.size();
}

bool has_overlong_component(std::string_view host_path, host::NameRules rules) {
  const std::uint64_t limit =
      rules == host::NameRules::windows ? kMaxWindowsNameUnits : kMaxOutputNameBytes;
  std::size_t start = 0;
  while (start <= host_path.size()) {
    std::size_t end = host_path.find('/', start);
    if (end == std::string_view::npos) end = host_path.size();
    // A name of fewer bytes than the limit has fewer units too.
    if (end - start > limit && host_length(host_path.substr(start, end - start), rules) > limit) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

std::optional<SkipReason> windows_skip(WindowsNameProblem problem) {
  switch (problem) {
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

// A directory level that ends in a dot or a space is refused; the last name
// only for its raw write, since a converter's name replaces its end. What
// that name is otherwise (a device, once Windows drops the dots) still counts.
void judge_windows_names(OutputPlacement& placement) {
  const WindowsPathProblem found = windows_path_problem(placement.host_path);
  WindowsNameProblem problem = found.problem;
  // Compares positions, not text: in "a./a." both levels read the same, but only the second ends
  // where the path ends. This needs the component to be a view into `host_path`.
  const bool last = found.component.data() + found.component.size() ==
                    placement.host_path.data() + placement.host_path.size();
  if (problem == WindowsNameProblem::trailing_dot_or_space && last) {
    placement.raw_skip = SkipReason::windows_trailing_dot_or_space;
    // "file." is judged again as "file" and keeps just its `raw_skip`, while "aux." is judged as
    // "aux", a device name, and so is skipped altogether.
    std::string_view kept = found.component;
    while (!kept.empty() && (kept.back() == '.' || kept.back() == ' ')) kept.remove_suffix(1);
    problem = windows_name_problem(kept);
  }
  placement.skip = windows_skip(problem);
}

// The limits and the host's rules on a contained path's host form, of which
// the names from `checked_from` on may be overlong.
void judge_host_path(OutputPlacement& placement, host::NameRules rules, std::size_t checked_from) {
  const std::uint64_t path_limit =
      rules == host::NameRules::windows ? kMaxWindowsPathUnits : kMaxOutputPathBytes;
  if (placement.host_path.size() > path_limit &&
      host_length(placement.host_path, rules) > path_limit) {
    placement.skip = SkipReason::path_too_long;
  } else if (has_overlong_component(std::string_view(placement.host_path).substr(checked_from),
                                    rules)) {
    placement.skip = SkipReason::name_too_long;
  } else if (rules == host::NameRules::windows) {
    judge_windows_names(placement);
  }
}

}  // namespace

OutputPlacement place_output(std::string_view archive_path, host::NameRules rules) {
  OutputPlacement placement;
  const ContainedPath contained = contain_output_path(archive_path);
  if (contained.verdict == Containment::parent_reference) {
    placement.skip = SkipReason::leaves_working_directory;
    placement.host_path = archive_path_to_host(archive_path, rules);
    return placement;
  }
  placement.reduced_absolute = contained.verdict == Containment::reduced_absolute;
  placement.archive_path = contained.path;
  placement.host_path = archive_path_to_host(contained.path, rules);
  judge_host_path(placement, rules, 0);
  return placement;
}

OutputPlacement place_output(std::string_view archive_path) {
  return place_output(archive_path, host::name_rules());
}

OutputPlacement OutputPlacer::place(std::string_view archive_path) {
  if (directory_.empty() || !archive_path.starts_with(directory_)) {
    OutputPlacement placement = place_output(archive_path, rules_);
    remember_directory(archive_path, placement);
    return placement;
  }
  // The directory ends in a separator at which the walk over the whole
  // path splits too: its stripping of leading separators and drive prefixes
  // ended inside it, and the Shift-JIS reading of the rest starts afresh.
  const std::string_view rest = archive_path.substr(directory_.size());
  if (has_parent_component(rest)) return place_output(archive_path, rules_);
  OutputPlacement placement;
  placement.reduced_absolute = reduced_absolute_;
  placement.archive_path = archive_path.substr(contained_from_);
  placement.host_path.reserve(host_directory_.size() + rest.size() * 3);
  placement.host_path.append(host_directory_).append(archive_path_to_host(rest, rules_));
  judge_host_path(placement, rules_, host_directory_.size());
  return placement;
}

void OutputPlacer::remember_directory(std::string_view archive_path,
                                      const OutputPlacement& placement) {
  directory_.clear();
  if (placement.skip == SkipReason::leaves_working_directory) return;
  const std::size_t contained_from = archive_path.size() - placement.archive_path.size();
  std::size_t last_separator = std::string_view::npos;
  for_each_directory_separator(placement.archive_path,
                               [&](std::size_t separator) { last_separator = separator; });
  if (last_separator == std::string_view::npos) return;
  const std::string_view contained = placement.archive_path.substr(0, last_separator + 1);
  // A directory whose names are too long fails every path below it, as
  // the whole path's checks say.
  std::string host_directory = archive_path_to_host(contained, rules_);
  if (has_overlong_component(host_directory, rules_)) return;
  directory_ = archive_path.substr(0, contained_from + contained.size());
  contained_from_ = contained_from;
  reduced_absolute_ = placement.reduced_absolute;
  host_directory_ = std::move(host_directory);
}

}  // namespace quarvel
