#include "convert/bmp_writer.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "base/checked_size.h"
#include "codecs/picture/bmp_layout.h"

namespace quarvel {
namespace {

using ColourTable = std::array<std::uint8_t, kBmpMaxColourTableSize>;

// Entries stored for 1-byte pixels. A count of 0 stands for a full table, and
// so does a count the table cannot hold.
std::uint32_t colour_entries(std::uint32_t bytes_per_pixel, std::uint32_t palette_count) {
  if (bytes_per_pixel != 1) return 0;
  if (palette_count == 0 || palette_count > kBmpMaxColourEntries) return kBmpMaxColourEntries;
  return palette_count;
}

// The first `entries` of `palette` (a grey ramp where there is none), as
// little-endian bytes whatever the host's byte order.
ColourTable working_colour_table(const std::uint32_t* palette, std::uint32_t entries,
                                 bool swap_bytes) {
  ColourTable table{};
  for (std::uint32_t i = 0; i < kBmpMaxColourEntries; ++i) {
    const std::uint32_t value =
        palette != nullptr && i < entries ? palette[i] : i | (i << 8) | (i << 16);
    std::uint8_t* entry = table.data() + i * kBmpColourEntrySize;
    for (std::size_t b = 0; b < kBmpColourEntrySize; ++b) {
      entry[b] = static_cast<std::uint8_t>(value >> (8 * b));
    }
    if (swap_bytes) {
      std::swap(entry[0], entry[3]);
      std::swap(entry[1], entry[2]);
    }
  }
  return table;
}

bool needs_conversion(std::uint32_t flags, std::uint32_t bytes_per_pixel) {
  if ((flags & (WRITE_FLIP_ROWS | WRITE_PACKED_ROWS | WRITE_SWAP_BYTES)) != 0) return true;
  // Exchanging red and blue means nothing to palette indices or 16-bit pixels.
  return (flags & WRITE_SWAP_RB) != 0 && bytes_per_pixel >= 3;
}

// The pixel rows in BMP layout, or why there are none.
struct ConvertedRows {
  std::unique_ptr<std::uint8_t[]> block;
  const char* refusal = nullptr;
};

// The rows converted from the caller's layout on a private array of
// height x stride bytes (validated by the caller).
ConvertedRows convert_rows(Bytes pixels, std::uint32_t width, std::uint32_t height,
                           std::uint32_t bytes_per_pixel, std::size_t stride,
                           std::size_t block_size, std::uint32_t flags) {
  const std::size_t row_bytes = std::size_t{width} * bytes_per_pixel;
  const bool packed = (flags & WRITE_PACKED_ROWS) != 0;
  const std::size_t source_row = packed ? row_bytes : stride;
  std::optional<std::uint64_t> needed = checked_mul(source_row, height);
  if (!needed || *needed > pixels.size()) return {nullptr, "pixel array shorter than its rows"};

  std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[block_size]);
  if (!block) return {nullptr, "no memory for the pixel array"};

  const bool flip = (flags & WRITE_FLIP_ROWS) != 0;
  const bool swap_bytes = (flags & WRITE_SWAP_BYTES) != 0 && bytes_per_pixel == 4;
  const bool swap_rb = (flags & WRITE_SWAP_RB) != 0 && bytes_per_pixel >= 3;
  for (std::uint32_t i = 0; i < height; ++i) {
    Bytes source = pixels.subspan(std::size_t{i} * source_row, source_row);
    std::uint8_t* row = block.get() + std::size_t{flip ? height - 1 - i : i} * stride;
    std::copy(source.begin(), source.end(), row);
    std::fill(row + source_row, row + stride, std::uint8_t{0});
    // Fill bytes are never swapped, and a pixel's swap stays inside the pixel.
    for (std::uint8_t* pixel = row; pixel < row + row_bytes; pixel += bytes_per_pixel) {
      if (swap_bytes) {
        std::swap(pixel[0], pixel[3]);
        std::swap(pixel[1], pixel[2]);
      }
      if (swap_rb) std::swap(pixel[0], pixel[2]);
    }
  }
  return {std::move(block)};
}

}  // namespace

void write_bmp(OutputFiles& output, const OutputName& name, Bytes pixels, std::uint32_t width,
               std::uint32_t height, std::uint32_t bytes_per_pixel, std::uint32_t palette_count,
               const std::uint32_t* palette, std::uint32_t flags) {
  const std::uint32_t entries = colour_entries(bytes_per_pixel, palette_count);
  const ColourTable table = working_colour_table(palette, entries, (flags & WRITE_SWAP_BYTES) != 0);
  const bool convert = needs_conversion(flags, bytes_per_pixel);
  const std::uint64_t stride = *padded_stride(width, bytes_per_pixel);
  std::optional<std::uint64_t> block_size =
      convert ? checked_mul(stride, height) : std::optional<std::uint64_t>(pixels.size());

  BmpHeaderValues values;
  values.width = width;
  values.height = height;
  values.bytes_per_pixel = bytes_per_pixel;
  values.colour_table_size = static_cast<std::uint32_t>(entries * kBmpColourEntrySize);
  // A short table is declared, so that readers find the pixels where
  // bfOffBits says rather than expecting 256 entries.
  values.colours_used = entries < kBmpMaxColourEntries ? entries : 0;
  std::optional<BmpHeaders> headers;
  if (block_size) {
    values.pixel_bytes = *block_size;
    headers = encode_bmp_headers(values);
  }
  if (!headers) return output.skip_output(name, "image too large for a BMP file");

  // The file size check above keeps every size below 2^32, so they fit size_t.
  Bytes block = pixels;
  std::unique_ptr<std::uint8_t[]> converted;
  if (convert) {
    const auto block_bytes = static_cast<std::size_t>(*block_size);
    ConvertedRows rows = convert_rows(pixels, width, height, bytes_per_pixel,
                                      static_cast<std::size_t>(stride), block_bytes, flags);
    if (!rows.block) return output.skip_output(name, rows.refusal);
    converted = std::move(rows.block);
    block = Bytes(converted.get(), block_bytes);
  }
  output.write_file(name, {Bytes(*headers), Bytes(table.data(), values.colour_table_size), block});
}

}  // namespace quarvel
