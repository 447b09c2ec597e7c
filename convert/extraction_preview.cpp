/*
 * Walks the archive's table and gives the visitor one PreviewedEntry per file, holding either a
 * skip reason with the name to show or the paths its outputs are placed by. The checks run in a
 * fixed order, first the walk's own skip, then placement, then the data range, and the first that
 * fails supplies the reason.
 */
#include "convert/extraction_preview.h"

#include "archive/archive_walk.h"
#include "report/skip_reason.h"
#include "report/skip_subject.h"

namespace quarvel {

std::size_t preview_extraction(const ArchiveFile& archive,
                               const std::function<void(const PreviewedEntry&)>& visit) {
  ArchiveWalk walk(archive);
  while (std::optional<WalkedFile> file = walk.next()) {
    PreviewedEntry entry;
    entry.archive_name = archive.path();
    entry.index = file->index;
    entry.record = archive.entry(file->index);
    // The same subjects and phrases as extraction's skip lines.
    if (file->skip) {
      entry.skip_reason = skip_phrase(*file->skip);
      entry.shown_name = skip_subject(archive.path(), file->index, {}, file->skip);
    } else if (const OutputPlacement placement = place_output(file->path); placement.skip) {
      entry.skip_reason = skip_phrase(*placement.skip);
      entry.shown_name =
          skip_subject(archive.path(), file->index, placement.host_path, placement.skip);
    } else if (!archive.data_inside_file(entry.record)) {
      entry.skip_reason = skip_phrase(SkipReason::data_past_end);
      entry.shown_name = skip_subject(archive.path(), file->index, placement.host_path, {});
    } else {
      entry.archive_path = std::string(placement.archive_path);
      entry.host_path = placement.host_path;
      entry.raw_skip = placement.raw_skip;
    }
    // Skipped entries are visited too, with empty paths. The entry ends with this pass of the
    // loop, so a visitor must copy what it keeps.
    visit(entry);
  }
  return walk.open_levels();
}

}  // namespace quarvel
