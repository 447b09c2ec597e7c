/*
 * Turns a BMP file into a graphics record in two steps: load_bmp_picture decodes the file into a
 * BmpPicture, and record_from_picture encodes that picture. record_replacing joins them for an
 * existing record, taking the position, compression and required depth from its header, and makes
 * the checks that record_from_picture relies on. Problems in decoding or encoding come back as
 * values, which record_replacing turns into a report and a stopped run.
 */
#include "pack/bmp_to_record.h"

#include <array>
#include <limits>

#include "image/bmp_reader.h"
#include "pack/tree_file_reading.h"
#include "support/messages.h"
#include "support/run_status.h"

namespace quarvel {

BmpLoad load_bmp_picture(FileSystem& files, const std::string& path) {
  // Larger files are no BMP the reader takes: its arrays stay below 4 GiB.
  const std::vector<std::uint8_t> bytes = read_tree_file(
      files, path, std::numeric_limits<std::uint32_t>::max(), "a BMP file may be (4 GiB)");

  ImageRead image;
  std::array<std::uint32_t, 256> palette{};
  std::uint32_t palette_count = 0;
  const BmpDecodeResult decoded = decode_bmp(bytes, 0, image, &palette_count, palette.data());
  if (!decoded.ok()) return {std::nullopt, bmp_problem_text(decoded)};
  BmpPicture picture;
  picture.width = image.width;
  picture.height = image.height;
  picture.bits_per_pixel = image.bytes_per_pixel * 8;
  picture.pixels.assign(image.pixels.get(), image.pixels.get() + image.length);
  if (image.bytes_per_pixel == 1) {
    // Entries the file does not have are black, as the reader's own table.
    picture.palette.resize(1024);
    for (std::size_t entry = 0; entry < 256; ++entry) {
      const std::uint32_t colour = entry < palette_count ? palette[entry] : 0;
      for (std::size_t byte = 0; byte < 4; ++byte) {
        // Lowest byte first: 0x00112233 is stored as 33 22 11 00, and entry 5 fills bytes 20 to
        // 23.
        picture.palette[entry * 4 + byte] = static_cast<std::uint8_t>(colour >> (8 * byte));
      }
    }
  }
  return {std::move(picture), {}};
}

std::optional<std::uint8_t> pixel_type_for_depth(std::uint32_t bits_per_pixel) {
  switch (bits_per_pixel) {
    case 32:
      return 0;
    case 24:
      return 1;
    case 8:
      return 2;
    default:
      return std::nullopt;
  }
}

// Undoes pixel_type_for_depth for 0, 1 and 2; other values give 8 as well.
std::uint32_t depth_of_pixel_type(std::uint8_t pixel_type) {
  return pixel_type == 0 ? 32 : pixel_type == 1 ? 24 : 8;
}

bool fits_graphics_record(const BmpPicture& picture) {
  return picture.width <= 0xFFFF && picture.height <= 0xFFFF;
}

// Call only when fits_graphics_record holds, as the casts keep just the low 16 bits: a width of
// 65536 would become 0. The depth must be 32, 24 or 8, or value() throws.
std::optional<std::vector<std::uint8_t>> record_from_picture(const BmpPicture& picture,
                                                             Bytes kept_header,
                                                             GraphicsFields fields, bool smallest) {
  fields.width = static_cast<std::uint16_t>(picture.width);
  fields.height = static_cast<std::uint16_t>(picture.height);
  fields.pixel_type = pixel_type_for_depth(picture.bits_per_pixel).value();
  return smallest
             ? encode_smallest_graphics_record(kept_header, fields, picture.pixels, picture.palette)
             : encode_graphics_record(kept_header, fields, picture.pixels, picture.palette);
}

std::vector<std::uint8_t> record_replacing(FileSystem& files, const std::string& path,
                                           Bytes original_header) {
  // The code after each call relies on the run having ended here: `load.picture` and `record` are
  // dereferenced without another test.
  auto refuse = [&](const std::string& why) {
    report("%s: %s, refused\n", path.c_str(), why.c_str());
    stop_run(kStatusFailure);
  };
  // The header must parse, since value() throws on an empty result.
  const GraphicsHeader original = parse_graphics_header(original_header).value();
  BmpLoad load = load_bmp_picture(files, path);
  if (!load.picture) refuse(load.problem);
  // The depth is compared, not converted: pixel type 1 needs 24 bits, so a 32-bit BMP is refused.
  const std::uint32_t needed = depth_of_pixel_type(original.pixel_type);
  if (load.picture->bits_per_pixel != needed) {
    refuse("a " + std::to_string(load.picture->bits_per_pixel) +
           "-bit BMP, and the image it replaces needs a " + std::to_string(needed) + "-bit one");
  }
  if (!fits_graphics_record(*load.picture)) {
    refuse(std::to_string(load.picture->width) + " x " + std::to_string(load.picture->height) +
           " pixels, and an image record holds at most 65535 x 65535");
  }
  // Size and pixel type are left out because record_from_picture sets them from the picture.
  // Passing false for `smallest` keeps the original method.
  GraphicsFields fields;
  fields.offset_x = original.offset_x;
  fields.offset_y = original.offset_y;
  fields.compression = static_cast<PlaneCompression>(original.compression);
  std::optional<std::vector<std::uint8_t>> record =
      record_from_picture(*load.picture, original_header, fields, false);
  if (!record) refuse("image too large for an archive");
  return std::move(*record);
}

}  // namespace quarvel
