#include "pack/tree_entries.h"

#include <algorithm>
#include <charconv>
#include <new>
#include <optional>
#include <set>

#include "base/limits.h"
#include "base/run_status.h"
#include "convert/entry_outputs.h"
#include "convert/extraction_preview.h"
#include "convert/graphics_converter.h"
#include "host/scoped_file.h"
#include "names/path_names.h"
#include "output/output_placement.h"
#include "pack/refusal.h"
#include "pack/tree_file_reading.h"
#include "pack/tree_names.h"
#include "pack/tree_picture.h"
#include "report/messages.h"
#include "report/open_or_stop.h"
#include "report/skip_reason.h"

namespace quarvel {
namespace {

// An empty `relative` stands for the top directory, whose files must get no leading slash, or
// their paths would not match the relative ones extraction is asked about.
std::string joined_with(const std::string& relative, const std::string& name) {
  return relative.empty() ? name : relative + "/" + name;
}

// "+x%dy%d" as the converter writes it: decimal numbers without leading
// zeros, at most 65535, not both zero.
std::optional<std::pair<std::uint16_t, std::uint16_t>> parse_offsets(std::string_view text) {
  // A leading zero is turned down because the number would not be written back the same: "07"
  // would return as "7".
  auto number = [](std::string_view digits) -> std::optional<std::uint16_t> {
    if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
    unsigned value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character that is no digit, so "12a" parses as 12 and is
    // caught by the end check; 65536 parses whole and is caught by the range check.
    if (error != std::errc() || end != digits.data() + digits.size() || value > 0xFFFF) {
      return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
  };
  if (text.size() < 4 || text.substr(0, 2) != "+x") return std::nullopt;
  // For "+x12y0" the 'y' is at 4, so the digits are "12" and "0", giving (12, 0). In "+x5y" the
  // second part is empty, which `number` turns down.
  const std::size_t y = text.find('y', 2);
  if (y == std::string_view::npos) return std::nullopt;
  auto x_value = number(text.substr(2, y - 2));
  auto y_value = number(text.substr(y + 1));
  if (!x_value || !y_value || (*x_value == 0 && *y_value == 0)) return std::nullopt;
  return std::make_pair(*x_value, *y_value);
}

struct ImageName {
  std::string record_name;  // host form
  std::uint16_t offset_x = 0;
  std::uint16_t offset_y = 0;
};

// NAME.bmp or NAME+xXyY.bmp, as the converter names its files, or the same
// with .png.
std::optional<ImageName> image_name_of(const std::string& file) {
  // The length test leaves out a file called just ".bmp", whose record name would be empty. The
  // suffix must be in lower case.
  if (file.size() <= 4 || !(file.ends_with(".bmp") || file.ends_with(".png"))) return std::nullopt;
  const std::string stem = file.substr(0, file.size() - 4);
  // The last "+x" counts: "a+x1y2+x3y4.bmp" is the record "a+x1y2" at (3, 4). With "+x" at the
  // very start, or offsets that do not parse, the whole stem is the record name and the offsets
  // are zero.
  const std::size_t plus = stem.rfind("+x");
  if (plus != std::string::npos && plus > 0) {
    if (auto offsets = parse_offsets(std::string_view(stem).substr(plus))) {
      return ImageName{stem.substr(0, plus), offsets->first, offsets->second};
    }
  }
  return ImageName{stem, 0, 0};
}

class TreeWalk {
 public:
  TreeWalk(FileSystem& files, const std::string& root, const TreeEntryOptions& options)
      : files_(files), root_(root), options_(options) {}

  void directory(const TreeDirectory& dir, const std::string& levels) {
    if (options_.refuse_empty_directories && !dir.path.empty() && files_below(dir).empty()) {
      // One line for the outermost, not one more for each directory in it.
      return refuse_file(
          tree_path(root_, dir.path),
          "empty directory, which extraction cannot recreate (an archive holds only files)");
    }
    // Files refused here get no second line for what they hold.
    std::set<std::string> refused;
    if (options_.images) {
      // NAME.bmp and NAME.png would both become the record NAME.
      for (const std::string& file : dir.files) {
        if (!file.ends_with(".png") || !image_name_of(file)) continue;
        const std::string bmp = file.substr(0, file.size() - 4) + ".bmp";
        if (std::find(dir.files.begin(), dir.files.end(), bmp) != dir.files.end()) {
          refuse_file(tree_path(root_, joined_with(dir.path, file)),
                      "and " + bmp + " would both be the image " + file.substr(0, file.size() - 4) +
                          ": keep only one of them");
          refused.insert(file);
        }
      }
    }
    for (const std::string& file : dir.files) {
      if (!refused.contains(file)) add_file(dir.path, file, levels);
    }
    for (const TreeDirectory& child : dir.directories) {
      // A directory refused is one line, not one more for each file below it.
      const std::optional<std::string> level =
          archive_name(tree_path(root_, child.path), child.name);
      if (!level) continue;
      result.entries.push_back({">" + *level, {}});
      directory(child, levels + *level + "/");
      result.entries.push_back({"<", {}});
    }
  }

  TreeEntries result;

 private:
  void refuse_file(const std::string& shown, const std::string& why) {
    result.refusals.push_back(refusal(shown, why));
  }

  std::optional<std::string> archive_name(const std::string& shown, const std::string& host_name) {
    std::optional<std::string> name = archive_name_of(host_name);
    if (!name) {
      refuse_file(shown,
                  "name cannot be written in CP932, the archive's character set: rename it "
                  "with characters CP932 holds (ASCII and Japanese ones)");
    }
    return name;
  }

  void add_file(const std::string& relative_dir, const std::string& file,
                const std::string& levels) {
    const std::string relative = joined_with(relative_dir, file);
    const std::string shown = tree_path(root_, relative);
    if (options_.images) {
      if (std::optional<ImageName> image = image_name_of(file)) {
        if (add_image(relative, shown, *image, levels)) return;
      }
    }
    const std::optional<std::string> name = archive_name(shown, file);
    if (!name) return;
    const std::string joined = levels + *name;
    const OutputPlacement placement = place_output(joined);
    if (placement.skip) return refuse_file(shown, skip_phrase(*placement.skip));
    if (placement.host_path != relative) {
      return refuse_file(shown, "extraction would write it as " + placement.host_path);
    }
    const std::uint64_t length = tree_file_length(files_, shown);
    // Extraction converts whatever holds an engine image, whatever its name.
    PreviewedEntry preview;
    preview.record.data_size =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(length, 0xFFFFFFFF));
    preview.archive_path = std::string(placement.archive_path);
    preview.host_path = placement.host_path;
    const std::vector<std::uint8_t> head = read_tree_file_prefix(files_, shown, 64);
    const std::vector<PlannedOutput> planned = outputs_by_headers(preview, reader_of(head));
    if (planned.size() != 1 || planned[0].kind != OutputKind::raw) {
      return refuse_file(shown, "holds an engine image record, which extraction would convert");
    }
    PackedEntry data;
    data.data = EntryData::host_file;
    data.host_file = shown;
    data.data_size = preview.record.data_size;
    if (length > kMaxArchiveBytes) {
      return refuse_file(shown, std::string("larger than an archive may be (") +
                                    kLimitText<kMaxArchiveBytes> + " bytes)");
    }
    result.entries.push_back({*name, std::move(data)});
  }

  // False when the file is to be stored as it is: a record of its name
  // would not be extracted at its path. A file that would be one but gives
  // no picture is refused (every such file of the run gets its line). It is
  // read whole only once its record is known to be written back at its path.
  bool add_image(const std::string& relative, const std::string& shown, const ImageName& image,
                 const std::string& levels) {
    const std::optional<std::string> name = archive_name(shown, image.record_name);
    if (!name) return true;
    const std::string joined = levels + *name;
    const OutputPlacement placement = place_output(joined);
    const std::optional<std::string> written =
        placement.skip
            ? std::nullopt
            : place_converter_output(graphics_output_name(get_file_prefix(placement.archive_path),
                                                          image.offset_x, image.offset_y));
    // A record named NAME whose output would land elsewhere (NAME holds a
    // dot of its own, say) is no way to store this file: it is kept as it is.
    // Extraction names it .bmp, or .png with --png.
    const std::string relative_as_bmp = relative.substr(0, relative.size() - 4) + ".bmp";
    if (!written || *written != relative_as_bmp) return false;
    const PictureCheck check = check_tree_picture(files_, shown);
    if (!check.problem.empty()) {
      refuse_file(shown, check.problem);
      return true;
    }
    std::optional<std::vector<std::uint8_t>> record;
    try {
      const PictureRead load = read_tree_picture(files_, shown, check.bound);
      if (!load.picture) {
        refuse_file(shown, load.problem);
        return true;
      }
      const RecordConversion converted = convert_for_new_record(*load.picture);
      GraphicsFields fields;
      fields.offset_x = image.offset_x;
      fields.offset_y = image.offset_y;
      record = record_from_image(*converted.image, {}, fields, true);
    } catch (const std::bad_alloc&) {
      refuse_file(shown, "not enough memory to read and convert the picture");
      return true;
    }
    if (!record) {
      refuse_file(shown, "image too large for an archive");
      return true;
    }
    PackedEntry data;
    data.data = EntryData::bytes;
    data.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(*record));
    result.entries.push_back({*name, std::move(data)});
    return true;
  }

  FileSystem& files_;
  const std::string& root_;
  const TreeEntryOptions& options_;
};

}  // namespace

TreeEntries entries_from_tree(FileSystem& files, const std::string& root, const TreeDirectory& top,
                              const TreeEntryOptions& options) {
  TreeWalk walk(files, root, options);
  walk.directory(top, "");
  return std::move(walk.result);
}

}  // namespace quarvel
