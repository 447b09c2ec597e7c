// Decoding an image file an editor wrote, whatever its format: BMP or PNG,
// told by the file's signature.
#pragma once

#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "codecs/picture/bmp_picture_reader.h"
#include "codecs/picture/picture_file.h"

namespace quarvel {

enum class PictureFormat { bmp, png };

// The format whose signature the file starts with, or nothing.
std::optional<PictureFormat> picture_format_of(Bytes head);

// Leading bytes enough to tell the format and bound the file's size.
inline constexpr std::size_t kPictureHeadBytes = kBmpHeadBytes;

// The most bytes a file whose first bytes are `head` can sensibly hold, or
// nothing when its headers are unusable or describe a picture beyond
// `limits` (decoding `head` then says why).
std::optional<std::uint64_t> picture_file_size_bound(Bytes head, const PictureLimits& limits = {});

PictureRead decode_picture_file(Bytes file, const PictureLimits& limits = {});

// The PNG decoder lives with the PNG library, which only the programs that
// read PNG files link; it files itself here at start-up.
using PngDecoder = PictureRead (*)(Bytes file, std::uint32_t max_width, std::uint32_t max_height);
bool register_png_decoder(PngDecoder decoder);

}  // namespace quarvel
