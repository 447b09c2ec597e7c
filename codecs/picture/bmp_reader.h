// Reads an uncompressed BMP file with 8, 16, 24 or 32 bits per pixel into a
// pixel array in the layout the writer takes: bottom row first, rows filled up
// to a multiple of 4 bytes (or, for 8-bit images expanded through their colour
// table, 3-byte pixels in rows without fill bytes).
#pragma once

#include <cstdint>
#include <memory>

#include "base/bytes.h"
#include "codecs/picture/bmp_header.h"

namespace quarvel {

// What decoding delivers: a pixel array its caller owns, and its geometry.
struct ImageRead {
  std::unique_ptr<std::uint8_t[]> pixels;
  std::uint32_t length = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bytes_per_pixel = 0;
  std::uint32_t stride = 0;
};

// Reader flags: depths a caller refuses, and the expansion of 8-bit images.
// Other bits have no effect.
inline constexpr std::uint32_t READ_REJECT_8BIT = 1;
inline constexpr std::uint32_t READ_REJECT_16BIT = 2;
inline constexpr std::uint32_t READ_REJECT_24BIT = 4;
inline constexpr std::uint32_t READ_REJECT_32BIT = 8;
// 8-bit images delivered as blue, green, red from their colour table, in rows
// of exactly width x 3 bytes.
inline constexpr std::uint32_t READ_EXPAND_8BIT = 16;

// Decodes a whole BMP file held in memory. On success fills `image` and, for
// 8-bit images delivered as indices, copies the colour table into `palette`
// (storage for 256 entries, each little-endian blue, green, red, reserved) and
// its entry count into `palette_count`, when `palette` is given; both are left
// alone in every other case. On failure `image` is left alone too. No I/O, no
// message, and no array is allocated before the file is known to hold every
// byte that goes into it.
BmpDecodeResult decode_bmp(Bytes file, std::uint32_t flags, ImageRead& image,
                           std::uint32_t* palette_count, std::uint32_t* palette);

}  // namespace quarvel
