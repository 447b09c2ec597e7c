/*
 * Copies tightly packed pixel rows into a block with the longer rows a BMP file uses, then leaves
 * the writing to write_bmp. The sizes are checked before the block is allocated, and a failed
 * check or allocation ends in skip_output with no call to write_bmp.
 */
#include "programs/bmpcopy/packed_rows_writing.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

#include "base/checked_size.h"
#include "codecs/picture/bmp_layout.h"
#include "convert/bmp_writer.h"

namespace quarvel {

void write_bmp_packed_rows(OutputFiles& output, std::string_view name, Bytes rows,
                           std::uint32_t width, std::uint32_t height, std::uint32_t bytes_per_pixel,
                           std::uint32_t palette_count, const std::uint32_t* palette) {
  // BMP rows are filled up to a multiple of four bytes: 3 pixels of 3 bytes take 9 bytes, so the
  // stride is 12.
  const std::uint64_t stride = *padded_stride(width, bytes_per_pixel);
  const std::optional<std::uint64_t> block_size = checked_mul(stride, height);
  if (!block_size ||
      !bmp_file_headers(width, height, bytes_per_pixel, palette_count, *block_size)) {
    return output.skip_output(name, "image too large for a BMP file");
  }
  const std::uint64_t row_bytes = std::uint64_t{width} * bytes_per_pixel;
  const std::optional<std::uint64_t> given = checked_mul(row_bytes, height);
  // Surplus bytes after the last row are accepted and ignored.
  if (!given || *given > rows.size()) {
    return output.skip_output(name, "pixel array shorter than its rows");
  }

  // Below 2^32 now (the file size check), so every size fits size_t.
  const auto padded_row = static_cast<std::size_t>(stride);
  const auto row_length = static_cast<std::size_t>(row_bytes);
  const auto block_bytes = static_cast<std::size_t>(*block_size);
  // With nothrow a failed allocation gives null, which can go through skip_output. The memory
  // starts uninitialised, so the loop has to write both the pixels and the fill bytes of each row.
  const std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[block_bytes]);
  if (!block) return output.skip_output(name, "no memory for the pixel array");
  for (std::size_t i = 0; i < height; ++i) {
    // Source and target advance by different steps: with rows of 9 and 12 bytes, row 1 is read at
    // 9 and written at 12.
    const Bytes source = rows.subspan(i * row_length, row_length);
    std::uint8_t* row = block.get() + i * padded_row;
    std::copy(source.begin(), source.end(), row);
    std::fill(row + row_length, row + padded_row, std::uint8_t{0});
  }
  write_bmp(output, name, Bytes(block.get(), block_bytes), width, height, bytes_per_pixel,
            palette_count, palette);
}

}  // namespace quarvel
