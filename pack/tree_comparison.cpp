#include "pack/tree_comparison.h"

#include <algorithm>
#include <new>

#include "base/limits.h"
#include "codecs/engine/graphics_format.h"
#include "convert/conversion_attempt.h"
#include "convert/entry_outputs.h"
#include "pack/refusal.h"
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

class TreeComparer {
 public:
  TreeComparer(FileSystem& files, const ArchiveFile& archive, const std::string& tree,
               const std::map<std::string, std::string>& own)
      : files_(files), archive_(archive), tree_(tree), own_(own) {}

  // Records which outputs of the entry the tree holds and whether they differ
  // from what extraction writes.
  void compare_entry(const PreviewedEntry& entry) {
    const std::uint64_t size = entry.record.data_size;
    const EntryReader read = reader_of(archive_, entry.record);
    bool present = regular_in_tree(entry.host_path);
    for (const PlannedOutput& output : outputs_by_headers(entry, read)) {
      if (present || !output.host_path) continue;
      present = regular_in_tree(*output.host_path) ||
                (output.kind != OutputKind::raw && regular_in_tree(png_sibling(*output.host_path)));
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

  TreeComparison result;

 private:
  std::string in_tree(const std::string& relative) const { return tree_path(tree_, relative); }

  bool regular_in_tree(const std::string& relative) const {
    return host::file_kind(in_tree(relative)) == host::FileKind::regular;
  }

  // A file extraction writes as it is, at `relative`: claimed by the entry,
  // with whether `holds` finds it differs. One the tree lacks keeps the
  // entry's bytes, and an earlier claim on the path is overwritten by
  // extraction all the same.
  template <typename Holds>
  void claim_file(const PreviewedEntry& entry, const std::string& relative, const Holds& holds) {
    if (own_.contains(relative) || !regular_in_tree(relative)) {
      result.claims.erase(relative);
      return;
    }
    result.claims[relative] = Claim{entry.index, !holds(in_tree(relative))};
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
  // as NAME.bmp or NAME.png.
  void compare_image(const PreviewedEntry& entry, const std::string& bmp, Bytes extracted_bmp) {
    const std::string png = png_sibling(bmp);
    const bool bmp_present = regular_in_tree(bmp);
    const bool png_present = regular_in_tree(png);
    if (!png_present) result.claims.erase(png);
    if (!bmp_present && !png_present) {
      result.claims.erase(bmp);
      return;
    }
    const std::optional<RecordImage> original = record_image_of_bmp(extracted_bmp);
    ImageEdit from_bmp;
    ImageEdit from_png;
    if (bmp_present) from_bmp = judge_image_file(bmp, extracted_bmp, *original);
    if (png_present) from_png = judge_image_file(png, extracted_bmp, *original);
    if (from_bmp.changed && from_png.changed) {
      result.problems.push_back(refusal(in_tree(bmp), "and " + in_tree(png) +
                                                          " both differ from the image they came "
                                                          "from: keep only the one you edited"));
      from_bmp = {};
      from_png = {};
    }
    // The claim on NAME.bmp stands for the image, whichever file holds it.
    ImageEdit& edit = from_png.changed ? from_png : from_bmp;
    result.claims[bmp] = Claim{entry.index, edit.changed};
    if (png_present) result.claims[png] = Claim{entry.index, false};
    if (edit.changed) result.edited_images[{entry.index, bmp}] = std::move(*edit.image);
  }

  FileSystem& files_;
  const ArchiveFile& archive_;
  const std::string& tree_;
  const std::map<std::string, std::string>& own_;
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
                            const std::map<std::string, std::string>& own,
                            const std::vector<std::optional<PreviewedEntry>>& entries) {
  TreeComparer comparer(files, archive, tree, own);
  for (const std::optional<PreviewedEntry>& entry : entries) {
    if (entry && !entry->skip_reason) comparer.compare_entry(*entry);
  }
  return std::move(comparer.result);
}

}  // namespace quarvel
