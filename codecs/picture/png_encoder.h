// Encodes one image as a PNG file in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/bytes.h"
#include "codecs/picture/repeat_deflater.h"

namespace quarvel {

// The memory an encoder works in besides the file: rows filtered a band at
// a time and the band compressed, a fixed size however large the image
// (more only for rows longer than a band). The caller's, so that one can
// serve many images.
struct PngScratch {
  std::vector<std::uint8_t> rows;
  std::vector<std::uint8_t> compressed;
  RepeatDeflater deflater;

  std::size_t kept_bytes() const {
    return rows.capacity() + compressed.capacity() + deflater.kept_bytes();
  }
};

// How far back the encoder's matches look in rows of pixels of this size: a
// pixel; four indices in a palette file, where flat runs repeat as well and
// ordered dithers of four repeat only there.
unsigned png_match_distance(std::uint32_t bytes_per_pixel);

// Makes `file` the PNG file of an image laid out as the BMP writer takes it
// (image_buffer.h: rows bottom first, each padded to a multiple of four
// bytes; pixels blue, green, red and a fourth byte; palette entries whose
// little-endian bytes are blue, green, red, reserved):
// - 4 bytes per pixel: RGBA, the alpha being the fourth byte as stored, or
//   RGB where that byte is 0 in every pixel (an image that never uses it,
//   which as alpha would show nothing);
// - 3 bytes per pixel: RGB;
// - 1 byte per pixel: a palette file with `palette_count` entries of
//   `palette` (0 or more than 256 meaning 256; a null `palette` a grey ramp,
//   as in a BMP), widened to the highest index a pixel uses.
// No chunk but the header, the palette, the pixel data (one chunk) and the
// end marker: nothing that would make a viewer change a colour. The data is
// compressed for speed (png_row_filter.h, repeat_deflater.h): every row
// filtered by the cheap estimate, matches only png_match_distance() back.
// False, with `file` empty, when the image has no PNG form (no pixels,
// another pixel size, `pixels` shorter than its rows) or memory runs out.
// `file` is the caller's, so that its memory can serve many images.
bool encode_png(Bytes pixels, std::uint32_t width, std::uint32_t height,
                std::uint32_t bytes_per_pixel, std::uint32_t palette_count,
                const std::uint32_t* palette, PngScratch& scratch, std::vector<std::uint8_t>& file);
bool encode_png(Bytes pixels, std::uint32_t width, std::uint32_t height,
                std::uint32_t bytes_per_pixel, std::uint32_t palette_count,
                const std::uint32_t* palette, std::vector<std::uint8_t>& file);

}  // namespace quarvel
