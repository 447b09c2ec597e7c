/*
 * Steps through the archive's table and hands the visitor one PreviewedEntry per walked file,
 * holding either its archive and host paths or a skip reason with a name to show. The first reason
 * found wins.
 */
#include "pack/extraction_preview.h"

#include "extract/archive_walk.h"
#include "support/skip_reason.h"

namespace quarvel {

std::size_t preview_extraction(const ArchiveFile& archive,
                               const std::function<void(const PreviewedEntry&)>& visit) {
  ArchiveWalk walk(archive);
  while (std::optional<WalkedFile> file = walk.next()) {
    PreviewedEntry entry;
    entry.index = file->index;
    entry.record = archive.entry(file->index);
    const std::string by_index = archive.path() + ": entry " + std::to_string(file->index);
    // The same subjects and phrases as extraction's skip lines.
    if (file->skip) {
      entry.skip_reason = skip_phrase(*file->skip);
      entry.shown_name = by_index;
    } else if (const OutputPlacement placement = place_output(file->path); placement.skip) {
      entry.skip_reason = skip_phrase(*placement.skip);
      // Only this reason shows the path; other placement failures name the entry by index, as in
      // "ARCHIVE: entry 7".
      entry.shown_name =
          *placement.skip == SkipReason::leaves_working_directory ? placement.host_path : by_index;
    } else if (!archive.data_inside_file(entry.record)) {
      // Tested after placement, so the message can name the host path.
      entry.skip_reason = skip_phrase(SkipReason::data_past_end);
      entry.shown_name = placement.host_path;
    } else {
      entry.archive_path = std::string(placement.archive_path);
      entry.host_path = placement.host_path;
    }
    visit(entry);
  }
  return walk.open_levels();
}

}  // namespace quarvel
