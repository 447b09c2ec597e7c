// An image file of a tree read as quarvel-pack reads it: the signature, the
// size bound from the first bytes, the BMP or PNG decoder, and the
// conversion to each record type. After every input: a refusal says why, a
// picture is as large as its sizes say and no larger than the limits, and
// every conversion gives a record image of its type or a reason.
#include <algorithm>

#include "codecs/picture/picture_decoding.h"
#include "fuzz/targets/fuzz_targets.h"
#include "fuzz/targets/invariant.h"
#include "pack/record_conversion.h"

namespace quarvel::fuzzing {
namespace {

// Small limits keep every picture's memory small: the packer's own are the
// record's 65535 x 65535.
constexpr PictureLimits kLimits{512, 512};

RecordImage original_of(std::uint8_t pixel_type) {
  RecordImage image;
  image.width = 3;
  image.height = 2;
  image.pixel_type = pixel_type;
  const std::size_t stride = pixel_type == kPixelType32Bit   ? 12
                             : pixel_type == kPixelType24Bit ? 12
                                                             : 4;
  image.pixels.assign(stride * 2, 0);
  // Alpha that varies, so that pictures without alpha are refused.
  if (pixel_type == kPixelType32Bit) image.pixels[3] = 9;
  if (pixel_type == kPixelType8Bit) image.palette.assign(1024, 0x33);
  return image;
}

void check_conversion(const PictureFile& picture, const RecordImage& original) {
  const RecordConversion converted = convert_for_record(picture, original);
  if (!converted.image) {
    require(!converted.problem.empty(), "a conversion refused without a reason");
    return;
  }
  const RecordImage& image = *converted.image;
  require(image.pixel_type == original.pixel_type, "a conversion changed the pixel type");
  require(image.width == picture.width && image.height == picture.height,
          "a conversion changed the size");
  const PixelType type = pixel_type_of(image.pixel_type).value();
  const std::size_t stride = (image.width * type.bytes_per_pixel + 3) / 4 * 4;
  require(image.pixels.size() == stride * image.height, "a record image of another size");
  require(image.palette.size() == type.palette_bytes, "a record palette of another size");
}

}  // namespace

void fuzz_edited_pictures(Bytes input) {
  const Bytes head = input.first(std::min(input.size(), kPictureHeadBytes));
  if (!picture_format_of(head)) return;
  // The packer refuses a file larger than its headers allow before it
  // reads it whole, and decodes the first bytes alone for the reason.
  const std::optional<std::uint64_t> bound = picture_file_size_bound(head, kLimits);
  const PictureRead read =
      decode_picture_file(!bound || input.size() > *bound ? head : input, kLimits);
  if (!read.picture) {
    require(!read.problem.empty(), "a refusal without a reason");
    return;
  }
  const PictureFile& picture = *read.picture;
  require(picture.width <= kLimits.max_width && picture.height <= kLimits.max_height,
          "a picture beyond the limits");
  const std::size_t pixels = std::size_t{picture.width} * picture.height;
  require(picture.rgba.size() == pixels * 4, "RGBA of another size");
  // A palette file has an index for every pixel (none when it has no pixels).
  require(picture.indices.size() == (picture.palette.empty() ? 0 : pixels),
          "indices of another size");
  require(picture.palette.size() <= 256, "more than 256 palette entries");
  for (std::uint8_t type : {kPixelType32Bit, kPixelType24Bit, kPixelType8Bit}) {
    check_conversion(picture, original_of(type));
  }
  const RecordConversion added = convert_for_new_record(picture);
  require(added.image.has_value(), "a picture that makes no new record");
}

}  // namespace quarvel::fuzzing
