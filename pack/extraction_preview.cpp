#include "pack/extraction_preview.h"

#include "extract/containment.h"
#include "extract/directory_stack.h"
#include "support/host_names.h"
#include "support/limits.h"

namespace quarvel {

void preview_extraction(const ArchiveFile& archive,
                        const std::function<void(const PreviewedEntry&)>& visit) {
  DirectoryStack stack(kMaxOutputPathBytes);
  for (std::size_t index = 0; index < archive.entry_count(); ++index) {
    PreviewedEntry entry;
    entry.index = index;
    entry.record = archive.entry(index);
    const std::string by_index = archive.path() + ": entry " + std::to_string(index);
    auto skip = [&](const char* reason, std::string shown) {
      entry.role = EntryRole::skipped;
      entry.skip_reason = reason;
      entry.shown_name = std::move(shown);
      visit(entry);
    };

    const EntryName name = archive.name(index);
    if (name.lookup == NameLookup::outside_block) {
      skip("name lies outside the name block", by_index);
      continue;
    }
    if (name.lookup == NameLookup::unterminated) {
      skip("name has no end inside the name block", by_index);
      continue;
    }
    const std::uint8_t kind = name.bytes.empty() ? 0 : static_cast<std::uint8_t>(name.bytes[0]);
    if (kind == kPopMarker) {
      stack.pop();
      entry.role = EntryRole::pop;
      visit(entry);
      continue;
    }
    if (kind == kPushMarker) {
      stack.push(name.bytes.substr(1));
      entry.role = EntryRole::push;
      visit(entry);
      continue;
    }

    if (!stack.join_fits(name.bytes)) {
      skip("output path longer than 4095 bytes", by_index);
      continue;
    }
    const std::string joined = stack.join_path(name.bytes);
    Placement placement = place_archive_path(joined);
    if (placement.skip_reason != nullptr) {
      skip(placement.skip_reason, placement.host_path.empty() ? by_index : placement.host_path);
      continue;
    }
    if (!archive.data_inside_file(entry.record)) {
      skip("data run past the end of the archive", placement.host_path);
      continue;
    }
    entry.role = EntryRole::file;
    entry.archive_path = std::move(placement.archive_path);
    entry.host_path = std::move(placement.host_path);
    visit(entry);
  }
}

Placement place_archive_path(std::string_view joined_path) {
  Placement placement;
  const ContainedPath contained = contain_output_path(joined_path);
  if (contained.verdict == Containment::parent_reference) {
    placement.skip_reason = "path leads outside the working directory";
    placement.host_path = archive_path_to_host(joined_path);
    return placement;
  }
  std::string host_path = archive_path_to_host(contained.path);
  if (host_path.size() > kMaxOutputPathBytes) {
    placement.skip_reason = "output path longer than 4095 bytes";
    return placement;
  }
  placement.archive_path = std::string(contained.path);
  placement.host_path = std::move(host_path);
  return placement;
}

std::optional<std::string> place_converter_output(std::string_view archive_name) {
  return archive_path_to_host(archive_name);
}

}  // namespace quarvel
