// An edited or new BMP file turned into a BSS-Graphics record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine_images/graphics_encoder.h"
#include "support/bytes.h"
#include "support/host/host.h"

namespace quarvel {

struct BmpPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bits_per_pixel = 0;
  std::vector<std::uint8_t> pixels;   // bottom row first, rows padded to 4 bytes
  std::vector<std::uint8_t> palette;  // 1024 bytes for 8-bit pictures, else empty
};

// The picture in the BMP file `path`, or the reader's text for why it gives
// none. Reports and stops the run when the file cannot be read at all.
struct BmpLoad {
  std::optional<BmpPicture> picture;
  std::string problem;
};
BmpLoad load_bmp_picture(FileSystem& files, const std::string& path);

// The pixel type that stores a picture of this depth: 32 bits 0, 24 bits 1,
// 8 bits 2; nothing for other depths.
std::optional<std::uint8_t> pixel_type_for_depth(std::uint32_t bits_per_pixel);
std::uint32_t depth_of_pixel_type(std::uint8_t pixel_type);

// Whether the picture's sizes fit a record's 16-bit fields.
bool fits_graphics_record(const BmpPicture& picture);

// The record for a picture that fits, with the pixel type its depth needs:
// `fields` gives offsets and method, `kept_header` the header bytes of the
// record it replaces (or nothing for a new one); with `smallest` the method
// is whichever gives the smallest record. Nothing when the record would be
// too large for an archive.
std::optional<std::vector<std::uint8_t>> record_from_picture(const BmpPicture& picture,
                                                             Bytes kept_header,
                                                             GraphicsFields fields, bool smallest);

// The record an edited BMP file `path` makes of the record whose 64 header
// bytes are `original_header`: those bytes kept but for the fields the image
// sets, the same pixel type, method and position, the BMP's pixels and size.
// Reports and stops the run, naming the file, when it is no BMP, has another
// depth than the record needs, or is too large for a record or an archive.
std::vector<std::uint8_t> record_replacing(FileSystem& files, const std::string& path,
                                           Bytes original_header);

}  // namespace quarvel
