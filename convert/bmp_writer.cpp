#include "convert/bmp_writer.h"

#include <array>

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
ColourTable colour_table(const std::uint32_t* palette, std::uint32_t entries) {
  ColourTable table{};
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::uint32_t value = palette != nullptr ? palette[i] : i | (i << 8) | (i << 16);
    store_u32(table, i * kBmpColourEntrySize, value);
  }
  return table;
}

}  // namespace

std::optional<BmpHeaders> bmp_file_headers(std::uint32_t width, std::uint32_t height,
                                           std::uint32_t bytes_per_pixel,
                                           std::uint32_t palette_count, std::uint64_t pixel_bytes) {
  const std::uint32_t entries = colour_entries(bytes_per_pixel, palette_count);
  BmpHeaderValues values;
  values.width = width;
  values.height = height;
  values.bytes_per_pixel = bytes_per_pixel;
  values.colour_table_size = static_cast<std::uint32_t>(entries * kBmpColourEntrySize);
  // A short table is declared, so that readers find the pixels where
  // bfOffBits says rather than expecting 256 entries.
  values.colours_used = entries < kBmpMaxColourEntries ? entries : 0;
  values.pixel_bytes = pixel_bytes;
  return encode_bmp_headers(values);
}

void write_bmp(OutputFiles& output, const OutputName& name, Bytes pixels, std::uint32_t width,
               std::uint32_t height, std::uint32_t bytes_per_pixel, std::uint32_t palette_count,
               const std::uint32_t* palette) {
  const std::optional<BmpHeaders> headers =
      bmp_file_headers(width, height, bytes_per_pixel, palette_count, pixels.size());
  if (!headers) return output.skip_output(name, "image too large for a BMP file");
  const std::uint32_t entries = colour_entries(bytes_per_pixel, palette_count);
  const ColourTable table = colour_table(palette, entries);
  output.write_file(name,
                    {Bytes(*headers), Bytes(table.data(), entries * kBmpColourEntrySize), pixels});
}

}  // namespace quarvel
