#include "pack/tree_comparison.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "base/limits.h"
#include "codecs/engine/graphics_format.h"
#include "convert/conversion_attempt.h"
#include "convert/entry_outputs.h"
#include "pack/refusal.h"
#include "pack/tree_file_index.h"
#include "pack/tree_file_reading.h"
#include "pack/tree_picture.h"
#include "pack/tree_scan.h"
#include "report/host_errors.h"

namespace quarvel {
namespace {

using ByteBuffer = std::vector<std::uint8_t>;

// Where an edit of the image extraction writes as NAME.bmp may also be:
// NAME.png, as extraction with --png names it.
std::string png_sibling(const std::string& bmp_path) {
  return bmp_path.substr(0, bmp_path.size() - 4) + ".png";
}

// Whether a file so named may be an image's output: a ".bmp" or ".png" in
// any case, as a host that ignores case opens it.
bool named_like_an_image(std::string_view path) {
  if (path.size() < 4) return false;
  std::string extension(path.substr(path.size() - 4));
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension == ".bmp" || extension == ".png";
}

class TreeComparer {
 public:
  TreeComparer(FileSystem& files, const ArchiveFile& archive, const std::string& tree,
               const std::vector<std::string>& tree_files,
               const std::vector<std::optional<PreviewedEntry>>& entries)
      : files_(files), archive_(archive), tree_(tree), index_(tree_files), entries_(entries) {}

  // Notes the file of the tree where the entry's raw output would land,
  // when an image's file may be there too.
  void note_raw_output(const PreviewedEntry& entry) {
    if (entry.raw_skip || !named_like_an_image(entry.host_path)) return;
    if (std::optional<std::string> file = file_at(entry.host_path)) {
      raw_writers_[*file].push_back(entry.index);
    }
  }

  // Records which outputs of the entry the tree holds and whether they differ
  // from what extraction writes, leaving alone the files a later entry
  // claimed: extraction overwrote this entry's output there.
  void compare_entry(const PreviewedEntry& entry) {
    const std::size_t lines = result.problems.size();
    compare_outputs(entry);
    if (result.problems.size() == lines) return;
    problem_blocks_.emplace_back(
        std::make_move_iterator(result.problems.begin() + static_cast<std::ptrdiff_t>(lines)),
        std::make_move_iterator(result.problems.end()));
    result.problems.resize(lines);
  }

  // The result, its lines in table order (the entries were compared from
  // the last one back).
  TreeComparison finish() {
    for (auto block = problem_blocks_.rbegin(); block != problem_blocks_.rend(); ++block) {
      result.problems.insert(result.problems.end(), std::make_move_iterator(block->begin()),
                             std::make_move_iterator(block->end()));
    }
    return std::move(result);
  }

 private:
  void compare_outputs(const PreviewedEntry& entry) {
    const std::uint64_t size = entry.record.data_size;
    const EntryReader read = reader_of(archive_, entry.record);
    bool present = unclaimed_file(entry.host_path).has_value();
    for (const PlannedOutput& output : outputs_by_headers(entry, read)) {
      if (present || !output.host_path) continue;
      present = unclaimed_file(*output.host_path) ||
                (output.kind != OutputKind::raw && unclaimed_file(png_sibling(*output.host_path)));
    }
    if (!present) return;
    // An entry no converter could take is written raw, and is compared with
    // its file as extraction copies it: a piece at a time.
    if (!may_be_converted(read(0, kGraphicsHeaderSize))) {
      if (entry.raw_skip) return;
      claim_file(entry, entry.host_path, [&](const std::string& path) {
        return tree_file_holds(files_, path, size, [&](std::uint64_t position, MutableBytes out) {
          archive_.read_exactly(std::uint64_t{entry.record.data_offset} + position, out);
        });
      });
      return;
    }
    try {
      compare_converted(entry);
    } catch (const ImageShortOfMemory& shortage) {
      stop_out_of_memory(in_tree(shortage.host_path.value_or(entry.host_path)), "the image");
    } catch (const std::bad_alloc&) {
      stop_out_of_memory(in_tree(entry.host_path), "the entry");
    }
  }

  std::string in_tree(const std::string& relative) const { return tree_path(tree_, relative); }

  bool regular_in_tree(const std::string& relative) const {
    return host::file_kind(in_tree(relative)) == host::FileKind::regular;
  }

  // The tree's file that extraction's output at `relative` lands on. A path
  // the scan does not list is looked for under other spellings only where
  // the host opens a file there.
  std::optional<std::string> file_at(const std::string& relative) const {
    if (!index_.lists(relative) && !regular_in_tree(relative)) return std::nullopt;
    return index_.file_at(relative, [&](const std::string& a, const std::string& b) {
      const HostResult<FileIdentity> first = host::path_identity(in_tree(a));
      const HostResult<FileIdentity> second = host::path_identity(in_tree(b));
      return first.ok() && second.ok() && first.value == second.value;
    });
  }

  // The same, when no later entry's output claimed the file.
  std::optional<std::string> unclaimed_file(const std::string& relative) const {
    std::optional<std::string> file = file_at(relative);
    if (file && result.claims.contains(*file)) return std::nullopt;
    return file;
  }

  // A file extraction writes as it is, at `relative`: claimed by the entry,
  // with whether `holds` finds it differs. One the tree lacks keeps the
  // entry's bytes.
  template <typename Holds>
  void claim_file(const PreviewedEntry& entry, const std::string& relative, const Holds& holds) {
    const std::optional<std::string> file = unclaimed_file(relative);
    if (!file) return;
    result.claims[*file] = Claim{entry.index, !holds(in_tree(*file)), true};
  }

  // Whether `file` holds the bytes an earlier entry than `image_entry`
  // writes raw there: the image's output there is one that extraction with
  // the other file type (BMP or --png) does not write, and the file is that
  // entry's, untouched.
  bool holds_earlier_raw_output(const std::string& file, std::size_t image_entry) {
    const auto writers = raw_writers_.find(file);
    if (writers == raw_writers_.end()) return false;
    for (auto index = writers->second.rbegin(); index != writers->second.rend(); ++index) {
      if (*index >= image_entry) continue;
      const PreviewedEntry& earlier = *entries_[*index];
      if (!writes_raw(earlier, ImageFileType::bmp) && !writes_raw(earlier, ImageFileType::png)) {
        continue;
      }
      return tree_file_holds(files_, in_tree(file), earlier.record.data_size,
                             [&](std::uint64_t position, MutableBytes out) {
                               archive_.read_exactly(
                                   std::uint64_t{earlier.record.data_offset} + position, out);
                             });
    }
    return false;
  }

  bool writes_raw(const PreviewedEntry& entry, ImageFileType images) const {
    for (const PlannedOutput& output :
         outputs_by_headers(entry, reader_of(archive_, entry.record), images)) {
      if (output.kind == OutputKind::raw && output.host_path) return true;
    }
    return false;
  }

  // An entry a converter may take, held whole and converted as extraction
  // converts it.
  void compare_converted(const PreviewedEntry& entry) {
    const ByteBuffer bytes = hold_entry(archive_, entry, in_tree(entry.host_path));
    for (const ConvertedOutput& output : outputs_by_conversion(entry, bytes)) {
      if (!output.host_path) continue;
      if (!output.image.empty()) {
        compare_image(entry, *output.host_path, output.bytes);
        continue;
      }
      claim_file(entry, *output.host_path, [&](const std::string& path) {
        return tree_file_holds(files_, path, output.bytes);
      });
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
      result.problems.push_back(refusal(path, "not enough memory to read and convert the picture"));
      return {};
    }
  }

  ImageEdit judge_picture(const std::string& path, const RecordImage& original) {
    const PictureRead load = load_tree_picture(files_, path);
    if (!load.picture) {
      result.problems.push_back(refusal(path, load.problem));
      return {};
    }
    if (!fits_graphics_record(load.picture->width, load.picture->height)) {
      result.problems.push_back(refusal(
          path, std::to_string(load.picture->width) + " x " + std::to_string(load.picture->height) +
                    " pixels, and an image record holds at most " + kLimitText<kMaxRecordSide> +
                    " x " + kLimitText<kMaxRecordSide>));
      return {};
    }
    // An editor that rebuilt the palette of an image it did not change (as
    // ImageMagick does) leaves the same picture: the entry keeps its bytes.
    // Fourth bytes of the file's own are compared as the record holds them.
    if (original.pixel_type == kPixelType8Bit && !load.picture->palette.empty() &&
        !holds_palette_fourth_bytes(*load.picture) && shows_as(*load.picture, original)) {
      return {};
    }
    RecordConversion converted = convert_for_record(*load.picture, original);
    if (!converted.image) {
      result.problems.push_back(refusal(path, converted.problem));
      return {};
    }
    if (same_record_image(*converted.image, original)) return {};
    return {true, std::move(converted.image)};
  }

  // An image output extraction writes as `bmp` (relative to the tree), edited
  // as NAME.bmp or NAME.png. The claim that differs is on the file that was
  // read; the edited image is kept under `bmp`.
  void compare_image(const PreviewedEntry& entry, const std::string& bmp, Bytes extracted_bmp) {
    std::optional<std::string> bmp_file = unclaimed_file(bmp);
    std::optional<std::string> png_file = unclaimed_file(png_sibling(bmp));
    if (bmp_file && holds_earlier_raw_output(*bmp_file, entry.index)) bmp_file.reset();
    if (png_file && holds_earlier_raw_output(*png_file, entry.index)) png_file.reset();
    if (!bmp_file && !png_file) return;
    const std::optional<RecordImage> original = record_image_of_bmp(extracted_bmp);
    ImageEdit from_bmp;
    ImageEdit from_png;
    if (bmp_file) from_bmp = judge_image_file(*bmp_file, extracted_bmp, *original);
    if (png_file) from_png = judge_image_file(*png_file, extracted_bmp, *original);
    if (from_bmp.changed && from_png.changed) {
      result.problems.push_back(
          refusal(in_tree(*bmp_file), "and " + in_tree(*png_file) +
                                          " both differ from the image they came "
                                          "from: keep only the one you edited"));
      from_bmp = {};
      from_png = {};
    }
    if (bmp_file) result.claims[*bmp_file] = Claim{entry.index, from_bmp.changed};
    if (png_file) result.claims[*png_file] = Claim{entry.index, from_png.changed};
    ImageEdit& edit = from_png.changed ? from_png : from_bmp;
    if (edit.changed) result.edited_images[{entry.index, bmp}] = std::move(*edit.image);
  }

  FileSystem& files_;
  const ArchiveFile& archive_;
  const std::string& tree_;
  const TreeFileIndex index_;
  const std::vector<std::optional<PreviewedEntry>>& entries_;
  // By file of the tree, the entries whose raw output lands there, in table
  // order.
  std::map<std::string, std::vector<std::size_t>> raw_writers_;
  // Each compared entry's lines, from the last entry back.
  std::vector<std::vector<std::string>> problem_blocks_;
  TreeComparison result;
};

}  // namespace

std::vector<std::uint8_t> hold_entry(const ArchiveFile& archive, const PreviewedEntry& entry,
                                     const std::string& shown) {
  ByteBuffer bytes;
  try {
    bytes.resize(entry.record.data_size);
  } catch (const std::bad_alloc&) {
    stop_out_of_memory(shown, "the entry");
  }
  archive.read_exactly(entry.record.data_offset, bytes);
  return bytes;
}

TreeComparison compare_tree(FileSystem& files, const ArchiveFile& archive, const std::string& tree,
                            const std::vector<std::string>& tree_files,
                            const std::vector<std::optional<PreviewedEntry>>& entries) {
  TreeComparer comparer(files, archive, tree, tree_files, entries);
  for (const std::optional<PreviewedEntry>& entry : entries) {
    if (entry && !entry->skip_reason) comparer.note_raw_output(*entry);
  }
  // From the last entry back: a file belongs to the last entry that writes
  // it, and is never judged for the earlier ones it overwrote.
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (*entry && !(*entry)->skip_reason) comparer.compare_entry(**entry);
  }
  return comparer.finish();
}

}  // namespace quarvel
