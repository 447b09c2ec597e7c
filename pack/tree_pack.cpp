/*
 * Packs a directory tree into a new archive in one pass that runs inside pack_outcome. The tree is
 * scanned, the archives found to be the packer's own are taken out, and the rest becomes entries,
 * whose names and data fill an ArchiveLayout. ReplacingOutput is created only after the last check
 * on that layout, and its commit is the last step before success. The scan and the later reads
 * share one ScannedTreeFiles, so it has to live until write_archive is done.
 */
#include "pack/tree_pack.h"

#include <map>
#include <new>
#include <set>

#include "base/run_status.h"
#include "names/native_path.h"
#include "pack/archive_writer.h"
#include "pack/own_files.h"
#include "pack/pack_outcome.h"
#include "pack/pack_progress.h"
#include "pack/replacing_output.h"
#include "pack/scanned_tree_files.h"
#include "pack/tree_entries.h"
#include "pack/tree_scan.h"
#include "report/host_errors.h"
#include "report/messages.h"

namespace quarvel {
namespace {

std::set<std::string> paths_of(const std::map<std::string, std::string>& own) {
  std::set<std::string> paths;
  for (const auto& item : own) paths.insert(item.first);
  return paths;
}

}  // namespace

int run_tree_pack(FileSystem& files, const TreePackRequest& request) {
  return pack_outcome(request.output, [&] {
    if (files.file_kind(request.tree) != host::FileKind::directory) {
      stop_on_file_failure(FileAction::open, request.tree, "not a directory");
    }
    const std::string output_path = host_path_from_user(request.output);
    ScannedTreeFiles tree_files(files);
    const TreeDirectory scanned = tree_files.scan(request.tree);
    const std::map<std::string, std::string> own =
        own_archives_in_tree(files, request.tree, scanned, {output_path, std::nullopt});
    const TreeDirectory tree = without_files(scanned, paths_of(own));
    // A tree with more entries than an archive may hold is refused before a
    // file of it is read.
    if (const std::size_t count = entry_count_of(tree); count > kMaxArchiveEntries) {
      // Only the number of entries matters here, so empty ones are enough to get the usual wording
      // of the limit. The dereference below relies on archive_limit_problem objecting to every
      // count above kMaxArchiveEntries.
      ArchiveLayout too_many;
      too_many.entries.resize(count);
      report("%s: %s\n", output_path.c_str(), archive_limit_problem(too_many)->c_str());
      return kStatusFailure;
    }
    const PackProgress progress(files_below(tree).size());
    report_left_out(request.tree, own);
    TreeEntries walked =
        entries_from_tree(tree_files, request.tree, tree, {.images = request.images});
    // Every refusal is printed before giving up, so one run shows all of them.
    if (!walked.refusals.empty()) {
      for (const std::string& line : walked.refusals) report("%s", line.c_str());
      return kStatusFailure;
    }
    std::vector<NewEntry>& entries = walked.entries;

    // Header bytes 0-9 are zero.
    ArchiveLayout layout;
    // Each name goes into the block with a zero byte after it, and its entry keeps where it
    // starts: names of 5 and 3 bytes start at 0 and 6, and the block ends at 10. The offset is set
    // before the entry's data is moved into the layout.
    for (NewEntry& entry : entries) {
      entry.data.name_offset = static_cast<std::uint32_t>(layout.name_block.size());
      layout.name_block.insert(layout.name_block.end(), entry.name.begin(), entry.name.end());
      layout.name_block.push_back(0);
      layout.entries.push_back(std::move(entry.data));
    }
    if (std::optional<std::string> problem = archive_limit_problem(layout)) {
      report("%s: %s\n", output_path.c_str(), problem->c_str());
      return kStatusFailure;
    }
    ReplacingOutput output(files, output_path);
    write_archive(
        tree_files, layout,
        [](std::uint64_t, MutableBytes) {
          // A new archive copies nothing from another one.
        },
        output);
    // As quarvel-pack --like: the list before the rename.
    if (request.verbose) {
      for (const std::string& file : files_below(tree)) {
        write_output_line("added " + tree_path(request.tree, file));
      }
      // When the list cannot be written the run fails here, before commit.
      if (finish_output_lines() != kStatusSuccess) return kStatusFailure;
    }
    output.commit();
    return kStatusSuccess;
  });
}

}  // namespace quarvel
