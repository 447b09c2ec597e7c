// Reads a BMP file as image editors write it into a PictureFile: the 40-byte
// information header and its 52-, 56-, 108- and 124-byte successors, the
// OS/2 1.x and 2.x headers, 1-, 2-, 4- and 8-bit palette images (stored,
// RLE8, RLE4), 16-, 24- and 32-bit pixels with or without bit-field masks,
// rows stored either way up. Pure: bytes in, a picture or the reason out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "base/limits.h"
#include "codecs/picture/picture_file.h"

namespace quarvel {

// The largest picture a caller takes; larger ones are refused before any
// pixel array is allocated (a run-length file can claim a huge picture in a
// few bytes). By default, what an image record holds.
struct PictureLimits {
  std::uint32_t max_width = kMaxRecordSide;
  std::uint32_t max_height = kMaxRecordSide;
};

PictureRead decode_bmp_picture(Bytes file, const PictureLimits& limits = {});

// The most bytes a BMP file whose first bytes are `head` can sensibly hold
// (its headers, colour table, pixel data at the least compact coding, and an
// embedded colour profile), or nothing when `head` is no BMP header this
// reader takes or describes a picture beyond `limits`. Lets a caller refuse
// a huge file without reading it whole.
std::optional<std::uint64_t> bmp_file_size_bound(Bytes head, const PictureLimits& limits = {});

// Enough leading bytes for bmp_file_size_bound.
inline constexpr std::size_t kBmpHeadBytes = 14 + 124;

}  // namespace quarvel
