#include "extract/output_placement.h"

#include "extract/containment.h"
#include "support/host_names.h"
#include "support/limits.h"

namespace quarvel {
namespace {

bool has_overlong_component(std::string_view host_path) {
  std::size_t start = 0;
  while (start <= host_path.size()) {
    std::size_t end = host_path.find('/', start);
    if (end == std::string_view::npos) end = host_path.size();
    if (end - start > kMaxOutputNameBytes) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

OutputPlacement place_output(std::string_view archive_path) {
  OutputPlacement placement;
  const ContainedPath contained = contain_output_path(archive_path);
  if (contained.verdict == Containment::parent_reference) {
    placement.skip = SkipReason::leaves_working_directory;
    placement.host_path = archive_path_to_host(archive_path);
    return placement;
  }
  placement.reduced_absolute = contained.verdict == Containment::reduced_absolute;
  placement.archive_path = contained.path;
  placement.host_path = archive_path_to_host(contained.path);
  if (placement.host_path.size() > kMaxOutputPathBytes) {
    placement.skip = SkipReason::path_too_long;
  } else if (has_overlong_component(placement.host_path)) {
    placement.skip = SkipReason::name_too_long;
  }
  return placement;
}

}  // namespace quarvel
