/*
 * Judges an image file by its first bytes and its length, and only then reads and decodes it
 * whole. load_tree_picture runs both halves, handing the bound from check_tree_picture to
 * read_tree_picture. Problems with the picture itself come back as text in the result, mostly with
 * advice on how to save the file. record_from_image goes the other way, from pixels to record
 * bytes.
 */
#include "pack/tree_picture.h"

#include "base/limits.h"
#include "codecs/picture/picture_decoding.h"
#include "pack/tree_file_reading.h"

namespace quarvel {
namespace {

constexpr char kSaveAgain[] = ": save it again as PNG or as an uncompressed BMP";

PictureRead problem(std::string text) {
  return {std::nullopt, std::move(text)};
}

}  // namespace

PictureCheck check_tree_picture(FileSystem& files, const std::string& path) {
  const std::vector<std::uint8_t> head = read_tree_file_prefix(files, path, kPictureHeadBytes);
  if (!picture_format_of(head)) return {0, "neither a BMP nor a PNG file: save it as PNG or BMP"};
  const PictureLimits limits{kMaxRecordSide, kMaxRecordSide};
  const std::optional<std::uint64_t> bound = picture_file_size_bound(head, limits);
  if (!bound) {
    // Headers this reader does not take, or a picture no record holds: the
    // decoder names the reason from the first bytes alone.
    const PictureRead read = decode_picture_file(head, limits);
    // This matches the start of the decoder's own wording. If that text changes, oversized
    // pictures get the advice to save again instead of the size to aim for.
    if (read.problem.starts_with("too large")) {
      return {0, read.problem + ": make it at most " + kLimitText<kMaxRecordSide> + " x " +
                     kLimitText<kMaxRecordSide> + " pixels"};
    }
    // When the first bytes decode although no bound was found, there is no problem to quote, so a
    // fixed text takes its place.
    return {0, (read.picture ? std::string("truncated image file") : read.problem) + kSaveAgain};
  }
  const std::uint64_t length = tree_file_length(files, path);
  // A length equal to the bound passes: with a bound of 1078 bytes, 1079 is refused.
  if (length > *bound) {
    return {0, std::to_string(length) + " bytes, more than its headers describe" + kSaveAgain};
  }
  return {*bound, {}};
}

PictureRead read_tree_picture(FileSystem& files, const std::string& path, std::uint64_t bound) {
  const std::vector<std::uint8_t> bytes =
      read_tree_file(files, path, bound, "its headers describe");
  PictureRead read = decode_picture_file(bytes, {kMaxRecordSide, kMaxRecordSide});
  // Saving the file again does not cure a lack of memory, so that problem goes out without the
  // advice.
  if (!read.picture && !read.problem.starts_with("not enough memory")) read.problem += kSaveAgain;
  return read;
}

PictureRead load_tree_picture(FileSystem& files, const std::string& path) {
  const PictureCheck check = check_tree_picture(files, path);
  if (!check.problem.empty()) return problem(check.problem);
  return read_tree_picture(files, path, check.bound);
}

bool fits_graphics_record(std::uint32_t width, std::uint32_t height) {
  return width <= kMaxRecordSide && height <= kMaxRecordSide;
}

std::optional<std::vector<std::uint8_t>> record_from_image(const RecordImage& image,
                                                           Bytes kept_header, GraphicsFields fields,
                                                           bool smallest) {
  // The cast keeps the low 16 bits, so a width of 65537 would become 1. The sizes have to pass
  // fits_graphics_record before they come here.
  fields.width = static_cast<std::uint16_t>(image.width);
  fields.height = static_cast<std::uint16_t>(image.height);
  fields.pixel_type = image.pixel_type;
  return smallest
             ? encode_smallest_graphics_record(kept_header, fields, image.pixels, image.palette)
             : encode_graphics_record(kept_header, fields, image.pixels, image.palette);
}

}  // namespace quarvel
