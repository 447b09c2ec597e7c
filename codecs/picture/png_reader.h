// Reads a PNG file, as image editors write them, into a picture.
#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "base/limits.h"
#include "codecs/picture/picture_file.h"

namespace quarvel {

// The picture in the PNG file `file`: every colour type, bit depths 1 to 16
// (16-bit channels reduced to 8 bits with rounding), interlaced or not. A
// palette file gives its palette (with the alphas of its tRNS chunk) and its
// indices as well as the colours; `has_alpha` is set for an alpha channel or
// a tRNS chunk. Gamma and colour-profile chunks change no value.
//
// A picture wider than `max_width` or higher than `max_height` is refused
// before anything is allocated for its pixels; so is every file that is not
// a complete, well-formed PNG, with a phrase saying why. Reads nothing but
// `file`, and prints nothing.
PictureRead decode_png(Bytes file, std::uint32_t max_width = kMaxRecordSide,
                       std::uint32_t max_height = kMaxRecordSide);

}  // namespace quarvel
