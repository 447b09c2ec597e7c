// Images handed to the BMP writer in other layouts than the file's, for tests
// that state a picture once and hand it over as a drawing program or the
// reader's flags would lay it out.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "output/output_files.h"

namespace quarvel::testkit {

// Layouts a caller may hand over instead of the BMP one. Any of them makes
// the write convert on a private copy; the caller's memory is never modified.
// Other bits have no effect.
inline constexpr std::uint32_t WRITE_FLIP_ROWS = 1;    // rows given top row first
inline constexpr std::uint32_t WRITE_SWAP_RB = 2;      // 3- and 4-byte pixels given red first
inline constexpr std::uint32_t WRITE_PACKED_ROWS = 4;  // rows given without fill bytes
// Byte order of 4-byte values reversed: every colour table entry and, with
// 4-byte pixels, every pixel (other pixel sizes are stored as given).
inline constexpr std::uint32_t WRITE_SWAP_BYTES = 8;

// write_bmp of the image `pixels` holds in the layout `flags` name. With no
// conversion flag it is write_bmp itself: the whole of `pixels` is stored.
// With one, `pixels` holds `height` rows of the given row length (the padded
// stride, or width x bytes_per_pixel when packed) and the stored array is
// `height` padded rows; an image that cannot be written is given up through
// `output` (`skip_output`) before any memory is spent on it: "image too large
// for a BMP file", "pixel array shorter than its rows" or "no memory for the
// pixel array".
void write_bmp_in_layout(OutputFiles& output, std::string_view name, Bytes pixels,
                         std::uint32_t width, std::uint32_t height, std::uint32_t bytes_per_pixel,
                         std::uint32_t palette_count, const std::uint32_t* palette,
                         std::uint32_t flags);

}  // namespace quarvel::testkit
