#include "pack/like_repack.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <set>

#include "archive/archive_file.h"
#include "base/chunked_copy.h"
#include "base/limits.h"
#include "base/run_status.h"
#include "codecs/engine/graphics_format.h"
#include "convert/entry_outputs.h"
#include "convert/extraction_preview.h"
#include "names/native_path.h"
#include "pack/archive_writer.h"
#include "pack/own_files.h"
#include "pack/pack_outcome.h"
#include "pack/pack_progress.h"
#include "pack/refusal.h"
#include "pack/replacing_output.h"
#include "pack/scanned_tree_files.h"
#include "pack/tree_comparison.h"
#include "pack/tree_entries.h"
#include "pack/tree_file_reading.h"
#include "pack/tree_picture.h"
#include "pack/tree_scan.h"
#include "report/host_errors.h"
#include "report/messages.h"

namespace quarvel {
namespace {

using ByteBuffer = std::vector<std::uint8_t>;

// The second half of quarvel-pack --like: the new archive laid out from the
// comparison of the tree with extraction, and written.
class LikeRepack {
 public:
  LikeRepack(FileSystem& files, const LikeRepackRequest& request)
      : files_(files), request_(request), archive_(files, request.original) {}

  int run() {
    if (files_.file_kind(request_.tree) != host::FileKind::directory) {
      stop_on_file_failure(FileAction::open, request_.tree, "not a directory");
    }
    const std::string output_path = host_path_from_user(request_.output);
    const TreeDirectory scanned = files_.scan(request_.tree);
    own_ = own_archives_in_tree(files_, request_.tree, scanned, {output_path, archive_.path()});
    std::set<std::string> own_paths;
    for (const auto& item : own_) own_paths.insert(item.first);
    const TreeDirectory tree = without_files(scanned, own_paths);
    const PackProgress progress(files_below(tree).size());

    entries_.resize(archive_.entry_count());
    open_levels_ = preview_extraction(
        archive_, [&](const PreviewedEntry& entry) { entries_[entry.index] = entry; });
    const std::vector<std::string> tree_files = files_below(tree);
    compared_ = compare_tree(files_, archive_, request_.tree, tree_files, entries_);

    std::set<std::string> unheld;
    for (const std::string& file : tree_files) {
      if (!compared_.claims.contains(file)) unheld.insert(file);
    }
    // Too many entries to append is refused before any line about the tree.
    if (request_.add && !unheld.empty()) {
      const std::size_t count =
          entries_.size() + open_levels_ + entry_count_of(only_files(tree, unheld));
      if (count > kMaxArchiveEntries) {
        ArchiveLayout too_many;
        too_many.entries.resize(count);
        report("%s: %s\n", output_path.c_str(), archive_limit_problem(too_many)->c_str());
        return kStatusFailure;
      }
    }
    report_left_out(request_.tree, own_);
    if (!request_.add) report_unheld(unheld, ", left out (--add appends it)");

    for (const auto& [path, claim] : compared_.claims) {
      if (claim.differs) differing_[claim.entry].push_back(path);
    }
    ArchiveLayout layout = plan(tree, unheld);
    // Every unusable file gets its line, and then nothing is written (nor
    // said to be added).
    if (!compared_.problems.empty() || !add_refusals_.empty()) {
      for (const std::string& line : compared_.problems) report("%s", line.c_str());
      for (const std::string& line : add_refusals_) report("%s", line.c_str());
      return kStatusFailure;
    }
    if (std::optional<std::string> problem = archive_limit_problem(layout)) {
      report("%s: %s\n", output_path.c_str(), problem->c_str());
      return kStatusFailure;
    }
    if (request_.add) report_unheld(unheld, ", added");
    ReplacingOutput output(files_, output_path);
    if (!changed_ && (unheld.empty() || !request_.add)) {
      copy_original(output);
    } else {
      write_archive(
          files_, layout,
          [&](std::uint64_t position, MutableBytes out) { archive_.read_exactly(position, out); },
          output);
    }
    // OUTPUT may be the original, which Windows does not let a rename
    // replace while it is open.
    archive_.close();
    // The list comes before the new archive takes OUTPUT's name: a run whose
    // list cannot be written fails, and leaves OUTPUT as it was.
    if (request_.verbose) {
      list_changes(unheld);
      if (finish_output_lines() != kStatusSuccess) return kStatusFailure;
    }
    output.commit();
    return kStatusSuccess;
  }

 private:
  // One line per entry replaced (naming the files that replace it) and per
  // file added, in the new archive's order.
  void list_changes(const std::set<std::string>& unheld) const {
    for (const std::size_t index : replaced_) {
      std::string line = "replaced ";
      const std::vector<std::string>& paths = differing_.at(index);
      for (std::size_t i = 0; i < paths.size(); ++i)
        line += (i == 0 ? "" : ", ") + in_tree(paths[i]);
      write_output_line(line);
    }
    if (!request_.add) return;
    for (const std::string& file : unheld) write_output_line("added " + in_tree(file));
  }

  std::string in_tree(const std::string& relative) const {
    return tree_path(request_.tree, relative);
  }

  void report_unheld(const std::set<std::string>& unheld, const char* fate) const {
    for (const std::string& file : unheld) {
      report("%s: not in %s%s\n", in_tree(file).c_str(), archive_.path().c_str(), fate);
    }
  }

  // The entry's new bytes when the tree changes it, else nothing.
  std::optional<PackedEntry> changed_data(const PreviewedEntry& entry) {
    const auto found = differing_.find(entry.index);
    if (found == differing_.end()) return std::nullopt;
    const std::vector<std::string>& differing = found->second;

    PackedEntry data;
    // New contents under the raw output's name replace the entry whole.
    for (const std::string& path : differing) {
      if (compared_.claims.at(path).raw) {
        data.data = EntryData::host_file;
        data.host_file = in_tree(path);
        const std::uint64_t length = tree_file_length(files_, data.host_file);
        if (length > kMaxArchiveBytes) {
          compared_.problems.push_back(
              refusal(data.host_file, std::string("larger than an archive may be (") +
                                          kLimitText<kMaxArchiveBytes> + " bytes)"));
          return std::nullopt;
        }
        data.data_size = static_cast<std::uint32_t>(length);
        return data;
      }
    }
    try {
      data.data = EntryData::bytes;
      data.bytes = std::make_shared<const ByteBuffer>(with_edited_images(entry));
    } catch (const std::bad_alloc&) {
      stop_out_of_memory(in_tree(entry.host_path), "the entry");
    }
    return data;
  }

  // The entry's bytes with its edited images in place of the records they
  // came from.
  ByteBuffer with_edited_images(const PreviewedEntry& entry) {
    const ByteBuffer original = hold_entry(archive_, entry, in_tree(entry.host_path));
    const std::vector<PlannedOutput> planned = outputs_by_headers(entry, reader_of(original));
    ByteBuffer rebuilt;
    std::uint64_t kept_from = 0;  // bytes of the original not yet carried over
    for (const PlannedOutput& output : planned) {
      if (output.kind == OutputKind::raw || !output.host_path) continue;
      const auto edited = compared_.edited_images.find({entry.index, *output.host_path});
      if (edited == compared_.edited_images.end()) continue;
      const Bytes original_header = Bytes(original).subspan(
          static_cast<std::size_t>(output.record_offset), kGraphicsHeaderSize);
      const GraphicsHeader header = parse_graphics_header(original_header).value();
      GraphicsFields fields;
      fields.offset_x = header.offset_x;
      fields.offset_y = header.offset_y;
      fields.compression = static_cast<PlaneCompression>(header.compression);
      std::optional<ByteBuffer> record =
          record_from_image(edited->second, original_header, fields, false);
      // Each edited image is made a record once: its pixels need not wait
      // with the others' for the archive to be written.
      compared_.edited_images.erase(edited);
      if (!record) {
        compared_.problems.push_back(
            refusal(in_tree(*output.host_path), "image too large for an archive"));
        continue;
      }
      const auto record_start = static_cast<std::ptrdiff_t>(output.record_offset);
      rebuilt.insert(rebuilt.end(), original.begin() + static_cast<std::ptrdiff_t>(kept_from),
                     original.begin() + record_start);
      rebuilt.insert(rebuilt.end(), record->begin(), record->end());
      kept_from = output.record_offset + output.record_size;
    }
    rebuilt.insert(rebuilt.end(), original.begin() + static_cast<std::ptrdiff_t>(kept_from),
                   original.end());
    return rebuilt;
  }

  ArchiveLayout plan(const TreeDirectory& tree, const std::set<std::string>& unheld) {
    ArchiveLayout layout;
    archive_.read_exactly(0, layout.leading);
    std::vector<NewEntry> added;
    if (request_.add && !unheld.empty()) {
      TreeEntries walked =
          entries_from_tree(files_, request_.tree, only_files(tree, unheld),
                            {.images = request_.images, .refuse_empty_directories = false});
      added = std::move(walked.entries);
      add_refusals_ = std::move(walked.refusals);
      // Levels the original leaves open would hold the added files.
      added.insert(added.begin(), open_levels_, NewEntry{"<", {}});
    }
    // Added names go first in the block, so that every original name keeps
    // what follows it, an unterminated last one included.
    std::size_t added_names = 0;
    for (const NewEntry& entry : added) added_names += entry.name.size() + 1;
    for (const NewEntry& entry : added) {
      layout.name_block.insert(layout.name_block.end(), entry.name.begin(), entry.name.end());
      layout.name_block.push_back(0);
    }
    const Bytes names = archive_.name_block();
    layout.name_block.insert(layout.name_block.end(), names.begin(), names.end());

    for (std::size_t index = 0; index < entries_.size(); ++index) {
      const ArchiveEntry record = archive_.entry(index);
      const std::optional<PreviewedEntry>& entry = entries_[index];
      PackedEntry packed;
      packed.name_offset = shifted_name_offset(record.name_offset, names.size(), added_names);
      packed.data_offset = record.data_offset;
      packed.data_size = record.data_size;
      if (!entry) {
        packed.data = EntryData::kept_fields;  // a marker
      } else if (!archive_.data_inside_file(record)) {
        packed.data = EntryData::past_end;
      } else if (std::optional<PackedEntry> changed =
                     entry->skip_reason ? std::nullopt : changed_data(*entry)) {
        changed_ = true;
        replaced_.push_back(index);
        changed->name_offset = packed.name_offset;
        packed = std::move(*changed);
      } else {
        packed.data = EntryData::original;
      }
      layout.entries.push_back(std::move(packed));
    }
    std::size_t name_at = 0;
    for (NewEntry& entry : added) {
      entry.data.name_offset = static_cast<std::uint32_t>(name_at);
      name_at += entry.name.size() + 1;
      layout.entries.push_back(std::move(entry.data));
    }
    return layout;
  }

  // An offset that named something outside the block still does.
  static std::uint32_t shifted_name_offset(std::uint32_t offset, std::size_t block_size,
                                           std::size_t shift) {
    if (offset < block_size) return static_cast<std::uint32_t>(offset + shift);
    const std::uint64_t new_size = std::uint64_t{block_size} + shift;
    if (offset >= new_size) return offset;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(new_size, 0xFFFFFFFF));
  }

  void copy_original(ReplacingOutput& output) {
    ByteBuffer chunk(kArchiveCopyChunkBytes);
    copy_in_chunks(
        0, archive_.length(), chunk,
        [&](std::uint64_t position, MutableBytes piece) { archive_.read_exactly(position, piece); },
        [&](Bytes piece) { output.write(piece); });
  }

  ScannedTreeFiles files_;
  const LikeRepackRequest& request_;
  ArchiveFile archive_;
  std::vector<std::optional<PreviewedEntry>> entries_;  // by index; nothing for markers
  std::size_t open_levels_ = 0;
  std::map<std::string, std::string> own_;  // the packer's own archives in the tree
  // The paths each entry owns whose tree file differs, by entry index.
  std::map<std::size_t, std::vector<std::string>> differing_;
  std::vector<std::size_t> replaced_;  // entries given new bytes, in table order
  bool changed_ = false;
  std::vector<std::string> add_refusals_;  // files --add cannot append
  // What the tree changes; lines for files that cannot be used, in table
  // order, those the layout finds among them.
  TreeComparison compared_;
};

}  // namespace

int run_like_repack(FileSystem& files, const LikeRepackRequest& request) {
  return pack_outcome(request.output, [&] {
    LikeRepack repack(files, request);
    return repack.run();
  });
}

}  // namespace quarvel
