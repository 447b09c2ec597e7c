// Encodes one image as a PNG file in memory.
#pragma once

#include <cstdint>
#include <vector>

#include "base/bytes.h"

namespace quarvel {

// The zlib level of the PNG files extraction writes: 0, stored without
// compression. On the images benchmark (bench/README.md) a --png run at
// level 0 takes about 1.5 times the BMP run; deflating costs more than the
// smaller files save (level 1 with the cheapest settings, run-length matches
// on left-differenced rows, about 6 times; zlib's level 1 itself about 20).
// An editor's re-save compresses them.
inline constexpr int kExtractionPngCompressionLevel = 0;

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
// No chunk but the header, the palette, the pixel data and the end marker:
// nothing that would make a viewer change a colour. False, with `file`
// empty, when the image has no PNG form (no pixels, another pixel size,
// `pixels` shorter than its rows) or memory runs out. `file` is the caller's,
// so that its memory can serve many images.
bool encode_png(Bytes pixels, std::uint32_t width, std::uint32_t height,
                std::uint32_t bytes_per_pixel, std::uint32_t palette_count,
                const std::uint32_t* palette, int compression_level,
                std::vector<std::uint8_t>& file);

}  // namespace quarvel
