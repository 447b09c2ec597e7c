// The headers of a BMP file: the 14-byte file header and the information
// header that follows it, in each of its forms. Both BMP readers start here,
// so that they agree on what the fields say and refuse what they cannot read
// with the same words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/bytes.h"

namespace quarvel {

// biCompression values, and what OS/2 2.x headers mean by two of them.
namespace bmp_compression {
inline constexpr std::uint32_t kRgb = 0;
inline constexpr std::uint32_t kRle8 = 1;
inline constexpr std::uint32_t kRle4 = 2;
inline constexpr std::uint32_t kBitFields = 3;
inline constexpr std::uint32_t kJpeg = 4;
inline constexpr std::uint32_t kPng = 5;
inline constexpr std::uint32_t kAlphaBitFields = 6;
inline constexpr std::uint32_t kOs2Huffman1D = 3;
inline constexpr std::uint32_t kOs2Rle24 = 4;
}  // namespace bmp_compression

// Information header sizes. 12 is the OS/2 1.x core header (16-bit sizes,
// 3-byte colour entries); 64 and 16 are the OS/2 2.x header and its short
// form; the others extend the 40-byte one, field for field.
namespace bmp_info_header {
inline constexpr std::uint32_t kCore = 12;
inline constexpr std::uint32_t kOs2Short = 16;
inline constexpr std::uint32_t kInfo = 40;
inline constexpr std::uint32_t kV2 = 52;  // + red, green, blue masks
inline constexpr std::uint32_t kV3 = 56;  // + alpha mask
inline constexpr std::uint32_t kOs2 = 64;
inline constexpr std::uint32_t kV4 = 108;
inline constexpr std::uint32_t kV5 = 124;
}  // namespace bmp_info_header

// Why a file gives no image. `value` in the result carries the field that
// decided it where there is one.
enum class BmpProblem {
  none,
  unsupported_depth,        // biBitCount: refused by the flags, or not 8, 16, 24 or 32
  not_bmp,                  // no "BM" at the start
  short_headers,            // shorter than the headers it declares
  unsupported_header,       // biSize: a form the reader does not take
  os2_short_header,         // biSize 16, the OS/2 2.x short form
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

// The information headers a reader takes.
enum class BmpHeaderForms {
  // The 40-byte header and the 108- and 124-byte ones (colour space, then
  // colour profile fields) whose first 40 bytes mean the same.
  info_v4_v5,
  // Every form an editor writes: those, the 52- and 56-byte ones with their
  // masks, and the OS/2 1.x and 2.x headers.
  all,
};

struct BmpHeader {
  std::uint32_t info_size = 0;
  std::uint64_t headers_end = 0;  // where the masks or the colour table may begin
  std::uint32_t pixel_offset = 0;
  // |biWidth| and |biHeight|: the fields are signed, and a negative height
  // stores the top row first. A negative width means nothing; what it makes
  // of the file is the reader's to say.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool negative_width = false;
  bool top_down = false;
  std::uint32_t bits = 0;
  std::uint32_t compression = bmp_compression::kRgb;
  std::uint32_t colours_used = 0;
  std::uint32_t entry_size = 4;   // bytes per colour table entry
  std::uint64_t profile_end = 0;  // end of an embedded colour profile, 0 for none
};

// Reads both headers of `file` into `header`: a file that does not start
// with "BM", whose information header is of a form outside `forms`, or that
// is shorter than its headers is refused. Nothing else is judged here.
BmpDecodeResult parse_bmp_headers(Bytes file, BmpHeaderForms forms, BmpHeader& header);

}  // namespace quarvel
