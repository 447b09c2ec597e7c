// A picture from an edited file turned into the pixels of an image record
// of a given type, without losing what the record holds: alpha a file
// cannot carry is kept from the record it replaces, palette entries keep
// their places, and what cannot be stored is refused with the reason.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "codecs/engine/graphics_format.h"
#include "codecs/picture/picture_file.h"

namespace quarvel {

// An image record's pixels as extraction writes them.
struct RecordImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t pixel_type = kPixelType24Bit;
  // Bottom row first, blue, green, red (and alpha) or an index per pixel,
  // rows filled up to a multiple of 4 bytes.
  std::vector<std::uint8_t> pixels;
  // 256 entries of blue, green, red, reserved for 8-bit images, else empty.
  std::vector<std::uint8_t> palette;
};

// The image in a BMP file that extraction wrote, or nothing when it is none.
std::optional<RecordImage> record_image_of_bmp(Bytes bmp);

struct RecordConversion {
  std::optional<RecordImage> image;
  // Why the picture cannot become the record, and what to do about it.
  std::string problem;
};

// The picture as an image of the record `original` holds, of its pixel type.
RecordConversion convert_for_record(const PictureFile& picture, const RecordImage& original);

// The picture as a new record: palette files as 8-bit images, files with
// alpha as 32-bit ones, the others as 24-bit ones.
RecordConversion convert_for_new_record(const PictureFile& picture);

// Whether the picture shows what the image shows, pixel for pixel: the same
// colours, and for a 32-bit image the same alpha (other images are opaque).
bool shows_as(const PictureFile& picture, const RecordImage& image);

// Whether the picture's colour table gives fourth bytes of its own: any that
// is not 0 (editors write 0 in every one, and a PNG file has none).
bool holds_palette_fourth_bytes(const PictureFile& picture);

// Whether two images hold the same pixels (fill bytes aside) and, for 8-bit
// images, the same palette.
bool same_record_image(const RecordImage& a, const RecordImage& b);

}  // namespace quarvel
