// Reads an uncompressed BMP file with 8, 16, 24 or 32 bits per pixel into a
// pixel array in the layout the writer takes: bottom row first, rows filled up
// to a multiple of 4 bytes (or, for 8-bit images expanded through their colour
// table, 3-byte pixels in rows without fill bytes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/bytes.h"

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

// Why a file gives no image. `value` in the result carries the field that
// decided it where there is one.
enum class BmpProblem {
  none,
  unsupported_depth,        // biBitCount: refused by the flags, or not 8, 16, 24 or 32
  not_bmp,                  // no "BM" at the start
  short_headers,            // shorter than the headers it declares
  unsupported_header,       // biSize: neither 40 nor the longer 108 or 124
  unsupported_compression,  // biCompression
  too_many_colours,         // biClrUsed above 256 in an 8-bit file
  too_large,                // an array size beyond 32 bits
  short_colour_table,       // the colour table runs past the end of the file
  short_pixels,             // the pixel array runs past the end of the file
  no_memory,                // the delivered array could not be allocated
};

struct BmpDecodeResult {
  BmpProblem problem = BmpProblem::none;
  std::uint32_t value = 0;
  bool ok() const { return problem == BmpProblem::none; }
};

// The message text for a problem, without the file name:
// "Unsupported color depth (24-bit)", "not a BMP file (no BM signature)", ...
std::string bmp_problem_text(const BmpDecodeResult& result);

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
