/*
 * Converts an image from another row or byte layout into the BMP one and passes it to the writer.
 * Without a conversion flag the call goes straight to write_bmp. Otherwise the sizes are checked
 * first, the rows are copied into a private buffer in file order, pixels are swapped there, and
 * the palette is reversed into a local table. Packed rows leave through write_bmp_packed_rows,
 * padded ones through write_bmp.
 */
#include "tools/testkit/bmp_layouts.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "base/checked_size.h"
#include "codecs/picture/bmp_layout.h"
#include "convert/bmp_writer.h"
#include "programs/bmpcopy/packed_rows_writing.h"

namespace quarvel::testkit {
namespace {

// WRITE_SWAP_BYTES asks for conversion at any pixel size, since it also reverses the colour table.
bool needs_conversion(std::uint32_t flags, std::uint32_t bytes_per_pixel) {
  if ((flags & (WRITE_FLIP_ROWS | WRITE_PACKED_ROWS | WRITE_SWAP_BYTES)) != 0) return true;
  // Exchanging red and blue means nothing to palette indices or 16-bit pixels.
  return (flags & WRITE_SWAP_RB) != 0 && bytes_per_pixel >= 3;
}

// Turns 0x11223344 into 0x44332211.
std::uint32_t reversed_bytes(std::uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

}  // namespace

void write_bmp_in_layout(OutputFiles& output, std::string_view name, Bytes pixels,
                         std::uint32_t width, std::uint32_t height, std::uint32_t bytes_per_pixel,
                         std::uint32_t palette_count, const std::uint32_t* palette,
                         std::uint32_t flags) {
  if (!needs_conversion(flags, bytes_per_pixel)) {
    return write_bmp(output, name, pixels, width, height, bytes_per_pixel, palette_count, palette);
  }
  const std::uint64_t stride = *padded_stride(width, bytes_per_pixel);
  const std::optional<std::uint64_t> block_size = checked_mul(stride, height);
  // The headers are built here only to learn whether the image fits a BMP file; the result is not
  // kept.
  if (!block_size ||
      !bmp_file_headers(width, height, bytes_per_pixel, palette_count, *block_size)) {
    return output.skip_output(name, "image too large for a BMP file");
  }
  const bool packed = (flags & WRITE_PACKED_ROWS) != 0;
  const std::uint64_t row_bytes = std::uint64_t{width} * bytes_per_pixel;
  // At 5 pixels of 3 bytes a packed row has 15 bytes and a padded one 16.
  const std::uint64_t source_row = packed ? row_bytes : stride;
  const std::optional<std::uint64_t> given = checked_mul(source_row, height);
  // A longer array is accepted, and the bytes past the last row are never read.
  if (!given || *given > pixels.size()) {
    return output.skip_output(name, "pixel array shorter than its rows");
  }

  // Rows of the given length, in file order and byte order; packed ones are
  // filled up as bmpcopy fills them.
  std::vector<std::uint8_t> rows;
  try {
    rows.resize(static_cast<std::size_t>(*given));
  } catch (const std::bad_alloc&) {
    return output.skip_output(name, "no memory for the pixel array");
  }
  const auto row_length = static_cast<std::size_t>(source_row);
  const bool flip = (flags & WRITE_FLIP_ROWS) != 0;
  const bool swap_bytes = (flags & WRITE_SWAP_BYTES) != 0 && bytes_per_pixel == 4;
  const bool swap_rb = (flags & WRITE_SWAP_RB) != 0 && bytes_per_pixel >= 3;
  for (std::uint32_t i = 0; i < height; ++i) {
    const Bytes source = pixels.subspan(std::size_t{i} * row_length, row_length);
    // With three rows and the flip flag, source row 0 lands in row 2 and row 1 stays in the
    // middle.
    std::uint8_t* row = rows.data() + std::size_t{flip ? height - 1 - i : i} * row_length;
    std::copy(source.begin(), source.end(), row);
    // Fill bytes are never swapped, and a pixel's swap stays inside the pixel.
    for (std::uint8_t* pixel = row; pixel < row + row_bytes; pixel += bytes_per_pixel) {
      // The order matters when both swaps are asked for. Bytes 0 1 2 3 become 3 2 1 0 and then 1 2
      // 3 0; exchanging red and blue first would give 3 0 1 2.
      if (swap_bytes) {
        std::swap(pixel[0], pixel[3]);
        std::swap(pixel[1], pixel[2]);
      }
      if (swap_rb) std::swap(pixel[0], pixel[2]);
    }
  }

  std::array<std::uint32_t, 256> reversed_palette{};
  if ((flags & WRITE_SWAP_BYTES) != 0) {
    for (std::uint32_t i = 0; i < reversed_palette.size(); ++i) {
      // A null palette stands for a grey ramp here: entry 128 is 0x00808080 and is stored reversed
      // as 0x80808000.
      reversed_palette[i] =
          reversed_bytes(palette != nullptr ? palette[i] : i | (i << 8) | (i << 16));
    }
    // From here on the parameter points at the local table, which has to outlive both write calls
    // below.
    palette = reversed_palette.data();
  }
  // These rows are still unpadded, so they need the writer that fills them up.
  if (packed) {
    return write_bmp_packed_rows(output, name, rows, width, height, bytes_per_pixel, palette_count,
                                 palette);
  }
  write_bmp(output, name, rows, width, height, bytes_per_pixel, palette_count, palette);
}

}  // namespace quarvel::testkit
