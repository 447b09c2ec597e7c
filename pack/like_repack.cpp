#include "pack/like_repack.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <set>

#include "archive/archive_file.h"
#include "base/run_status.h"
#include "codecs/engine/graphics_format.h"
#include "convert/composition_converter.h"
#include "convert/entry_outputs.h"
#include "convert/extraction_preview.h"
#include "names/native_path.h"
#include "pack/archive_writer.h"
#include "pack/own_files.h"
#include "pack/replacing_output.h"
#include "pack/tree_entries.h"
#include "pack/tree_file_reading.h"
#include "pack/tree_picture.h"
#include "pack/tree_scan.h"
#include "report/host_errors.h"
#include "report/messages.h"

namespace quarvel {
namespace {

using ByteBuffer = std::vector<std::uint8_t>;

std::string refusal(const std::string& shown, const std::string& why) {
  return shown + ": " + why + ", refused\n";
}

// Where an edit of the image extraction writes as NAME.bmp may also be:
// NAME.png, as extraction with --png names it.
std::string png_sibling(const std::string& bmp_path) {
  return bmp_path.substr(0, bmp_path.size() - 4) + ".png";
}

// One output extraction writes from ORIGINAL, claimed by the last entry
// that writes it.
struct Claim {
  std::size_t entry = 0;
  bool differs = false;
};

class LikeRepack {
 public:
  LikeRepack(FileSystem& files, const LikeRepackRequest& request)
      : files_(files), request_(request), archive_(files, request.original) {}

  int run() {
    if (host::file_kind(request_.tree) != host::FileKind::directory) {
      stop_on_file_failure(FileAction::open, request_.tree, "not a directory");
    }
    const std::string output_path = host_path_from_user(request_.output);
    const TreeDirectory scanned = scan_tree(request_.tree);
    own_ = own_archives_in_tree(request_.tree, scanned, {output_path, archive_.path()});
    std::set<std::string> own_paths;
    for (const auto& item : own_) own_paths.insert(item.first);
    const TreeDirectory tree = without_files(scanned, own_paths);

    entries_.resize(archive_.entry_count());
    open_levels_ = preview_extraction(
        archive_, [&](const PreviewedEntry& entry) { entries_[entry.index] = entry; });
    for (const std::optional<PreviewedEntry>& entry : entries_) {
      if (entry && !entry->skip_reason) compare_with_tree(*entry);
    }

    std::set<std::string> unheld;
    for (const std::string& file : files_below(tree)) {
      if (!claims_.contains(file)) unheld.insert(file);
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
    for (const std::string& file : unheld) {
      report("%s: not in %s%s\n", tree_path(request_.tree, file).c_str(), archive_.path().c_str(),
             request_.add ? ", added" : ", left out (--add appends it)");
    }

    for (const auto& [path, claim] : claims_) {
      if (claim.differs) differing_[claim.entry].push_back(path);
    }
    ArchiveLayout layout = plan(tree, unheld);
    // Every unusable file gets its line, and then nothing is written.
    if (!problems_.empty()) {
      for (const std::string& line : problems_) report("%s", line.c_str());
      return kStatusFailure;
    }
    if (std::optional<std::string> problem = archive_limit_problem(layout)) {
      report("%s: %s\n", output_path.c_str(), problem->c_str());
      return kStatusFailure;
    }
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
    output.commit();
    if (request_.verbose) list_changes(unheld);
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

  ByteBuffer read_entry(const PreviewedEntry& entry) const {
    ByteBuffer bytes(entry.record.data_size);
    archive_.read_exactly(entry.record.data_offset, bytes);
    return bytes;
  }

  // Records which outputs of the entry the tree holds and whether they differ
  // from what extraction writes. Entries none of whose possible outputs are
  // in the tree are never decoded.
  void compare_with_tree(const PreviewedEntry& entry) {
    const EntryReader read = [&](std::uint64_t offset, std::size_t count) {
      const std::uint64_t size = entry.record.data_size;
      if (offset >= size) return ByteBuffer();
      ByteBuffer bytes(static_cast<std::size_t>(std::min<std::uint64_t>(count, size - offset)));
      archive_.read_exactly(std::uint64_t{entry.record.data_offset} + offset, bytes);
      return bytes;
    };
    bool present = host::file_kind(in_tree(entry.host_path)) == host::FileKind::regular;
    auto in_tree_regular = [&](const std::string& relative) {
      return host::file_kind(in_tree(relative)) == host::FileKind::regular;
    };
    for (const PlannedOutput& output : outputs_by_headers(entry, read)) {
      if (present || !output.host_path) continue;
      present = in_tree_regular(*output.host_path) ||
                (output.kind != OutputKind::raw && in_tree_regular(png_sibling(*output.host_path)));
    }
    if (!present) return;
    const ByteBuffer bytes = read_entry(entry);
    for (const ConvertedOutput& output : outputs_by_conversion(entry, bytes)) {
      if (!output.host_path) continue;
      if (!output.image.empty()) {
        compare_image(entry, *output.host_path, output.bytes);
        continue;
      }
      const std::string path = in_tree(*output.host_path);
      if (own_.contains(*output.host_path) || host::file_kind(path) != host::FileKind::regular) {
        // Not in the tree: the entry keeps its bytes, and an earlier claim
        // on the path is overwritten by extraction all the same.
        claims_.erase(*output.host_path);
        continue;
      }
      claims_[*output.host_path] = Claim{entry.index, !tree_file_holds(files_, path, output.bytes)};
    }
  }

  // What an image file of the tree changes of the image `original`: nothing
  // (the same pixels, whatever the file's own layout), the image it becomes,
  // or a problem, which goes on the list.
  struct ImageEdit {
    bool changed = false;
    std::optional<RecordImage> image;
  };
  ImageEdit judge_image_file(const std::string& relative, Bytes extracted_bmp,
                             const RecordImage& original) {
    const std::string path = in_tree(relative);
    if (relative.ends_with(".bmp") && tree_file_holds(files_, path, extracted_bmp)) return {};
    try {
      return judge_picture(path, original);
    } catch (const std::bad_alloc&) {
      problems_.push_back(refusal(path, "not enough memory to read and convert the picture"));
      return {};
    }
  }

  ImageEdit judge_picture(const std::string& path, const RecordImage& original) {
    const PictureRead load = load_tree_picture(files_, path);
    if (!load.picture) {
      problems_.push_back(refusal(path, load.problem));
      return {};
    }
    if (!fits_graphics_record(load.picture->width, load.picture->height)) {
      problems_.push_back(refusal(path, std::to_string(load.picture->width) + " x " +
                                            std::to_string(load.picture->height) +
                                            " pixels, and an image record holds at most 65535 x "
                                            "65535"));
      return {};
    }
    // An editor that rebuilt the palette of an image it did not change (as
    // ImageMagick does) leaves the same picture: the entry keeps its bytes.
    if (original.pixel_type == kPixelType8Bit && !load.picture->palette.empty() &&
        shows_as(*load.picture, original)) {
      return {};
    }
    RecordConversion converted = convert_for_record(*load.picture, original);
    if (!converted.image) {
      problems_.push_back(refusal(path, converted.problem));
      return {};
    }
    if (same_record_image(*converted.image, original)) return {};
    return {true, std::move(converted.image)};
  }

  // An image output extraction writes as `bmp` (relative to the tree), edited
  // as NAME.bmp or NAME.png.
  void compare_image(const PreviewedEntry& entry, const std::string& bmp, Bytes extracted_bmp) {
    const std::string png = png_sibling(bmp);
    const bool bmp_present = host::file_kind(in_tree(bmp)) == host::FileKind::regular;
    const bool png_present = host::file_kind(in_tree(png)) == host::FileKind::regular;
    if (!png_present) claims_.erase(png);
    if (!bmp_present && !png_present) {
      claims_.erase(bmp);
      return;
    }
    const std::optional<RecordImage> original = record_image_of_bmp(extracted_bmp);
    ImageEdit from_bmp;
    ImageEdit from_png;
    if (bmp_present) from_bmp = judge_image_file(bmp, extracted_bmp, *original);
    if (png_present) from_png = judge_image_file(png, extracted_bmp, *original);
    if (from_bmp.changed && from_png.changed) {
      problems_.push_back(refusal(in_tree(bmp), "and " + in_tree(png) +
                                                    " both differ from the image they came from: "
                                                    "keep only the one you edited"));
      from_bmp = {};
      from_png = {};
    }
    // The claim on NAME.bmp stands for the image, whichever file holds it.
    ImageEdit& edit = from_png.changed ? from_png : from_bmp;
    claims_[bmp] = Claim{entry.index, edit.changed};
    if (png_present) claims_[png] = Claim{entry.index, false};
    if (edit.changed) edited_images_[{entry.index, bmp}] = std::move(*edit.image);
  }

  // The entry's new bytes when the tree changes it, else nothing.
  std::optional<PackedEntry> changed_data(const PreviewedEntry& entry) {
    const auto found = differing_.find(entry.index);
    if (found == differing_.end()) return std::nullopt;
    const std::vector<std::string>& differing = found->second;

    PackedEntry data;
    // New contents under the raw output's name replace the entry whole.
    for (const std::string& path : differing) {
      if (path == entry.host_path) {
        data.data = EntryData::host_file;
        data.host_file = in_tree(path);
        const std::uint64_t length = tree_file_length(files_, data.host_file);
        if (length > kMaxArchiveBytes) {
          problems_.push_back(
              refusal(data.host_file, "larger than an archive may be (2147483647 bytes)"));
          return std::nullopt;
        }
        data.data_size = static_cast<std::uint32_t>(length);
        return data;
      }
    }
    const ByteBuffer original = read_entry(entry);
    const std::vector<PlannedOutput> planned = outputs_by_headers(entry, reader_of(original));
    ByteBuffer rebuilt;
    std::uint64_t kept_from = 0;  // bytes of the original not yet carried over
    for (const PlannedOutput& output : planned) {
      if (output.kind == OutputKind::raw || !output.host_path) continue;
      const auto edited = edited_images_.find({entry.index, *output.host_path});
      if (edited == edited_images_.end() ||
          std::find(differing.begin(), differing.end(), *output.host_path) == differing.end()) {
        continue;
      }
      const Bytes original_header = Bytes(original).subspan(
          static_cast<std::size_t>(output.record_offset), kGraphicsHeaderSize);
      const GraphicsHeader header = parse_graphics_header(original_header).value();
      GraphicsFields fields;
      fields.offset_x = header.offset_x;
      fields.offset_y = header.offset_y;
      fields.compression = static_cast<PlaneCompression>(header.compression);
      std::optional<ByteBuffer> record =
          record_from_image(edited->second, original_header, fields, false);
      if (!record) {
        problems_.push_back(refusal(in_tree(*output.host_path), "image too large for an archive"));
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
    data.data = EntryData::bytes;
    data.bytes = std::make_shared<const ByteBuffer>(std::move(rebuilt));
    return data;
  }

  ArchiveLayout plan(const TreeDirectory& tree, const std::set<std::string>& unheld) {
    ArchiveLayout layout;
    archive_.read_exactly(0, layout.leading);
    std::vector<NewEntry> added;
    if (request_.add && !unheld.empty()) {
      added = entries_from_tree(files_, request_.tree, only_files(tree, unheld),
                                {.images = request_.images, .refuse_empty_directories = false});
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
    ByteBuffer chunk;
    for (std::uint64_t done = 0; done < archive_.length();) {
      chunk.resize(static_cast<std::size_t>(
          std::min<std::uint64_t>(std::uint64_t{1} << 20, archive_.length() - done)));
      archive_.read_exactly(done, chunk);
      output.write(chunk);
      done += chunk.size();
    }
  }

  FileSystem& files_;
  const LikeRepackRequest& request_;
  ArchiveFile archive_;
  std::vector<std::optional<PreviewedEntry>> entries_;  // by index; nothing for markers
  std::size_t open_levels_ = 0;
  std::map<std::string, Claim> claims_;     // by host path relative to the tree
  std::map<std::string, std::string> own_;  // the packer's own archives in the tree
  // The paths each entry owns whose tree file differs, by entry index.
  std::map<std::size_t, std::vector<std::string>> differing_;
  std::vector<std::size_t> replaced_;  // entries given new bytes, in table order
  bool changed_ = false;
  // The images edited files make, by entry index and the path extraction
  // writes them at.
  std::map<std::pair<std::size_t, std::string>, RecordImage> edited_images_;
  // Lines for every file that cannot be used, in table order.
  std::vector<std::string> problems_;
};

}  // namespace

int run_like_repack(FileSystem& files, const LikeRepackRequest& request) {
  try {
    LikeRepack repack(files, request);
    return repack.run();
  } catch (const RunStopped& stopped) {
    return stopped.status;
  }
}

}  // namespace quarvel
