/*
 * Checks that an image fits the fields of a BMP header, then lays out the 54 header bytes.
 * encode_bmp_headers narrows its values only after bmp_file_size has accepted them, so that call
 * must stay first.
 */
#include "codecs/picture/bmp_layout.h"

#include <limits>

#include "base/bytes.h"
#include "base/checked_size.h"
#include "base/limits.h"

namespace quarvel {
namespace {

constexpr std::uint64_t kMaxDimension = std::numeric_limits<std::int32_t>::max();
constexpr std::uint64_t kMaxBitCount = std::numeric_limits<std::uint16_t>::max();

}  // namespace

// Zero dimensions pass, and pixel_bytes is taken as given, not compared with width and height.
std::optional<std::uint32_t> bmp_file_size(std::uint64_t width, std::uint64_t height,
                                           std::uint64_t bytes_per_pixel,
                                           std::uint64_t colour_table_size,
                                           std::uint64_t pixel_bytes) {
  if (width > kMaxDimension || height > kMaxDimension) return std::nullopt;
  // Dividing the limit avoids overflow in a product: 8191 bytes give 65528 bits, which fits, while
  // 8192 would give 65536.
  if (bytes_per_pixel > kMaxBitCount / 8) return std::nullopt;
  std::optional<std::uint64_t> size = checked_add(kBmpHeadersSize, colour_table_size);
  if (size) size = checked_add(*size, pixel_bytes);
  if (!size || *size >= kBmpFileSizeLimit) return std::nullopt;
  return static_cast<std::uint32_t>(*size);
}

std::optional<BmpHeaders> encode_bmp_headers(const BmpHeaderValues& values) {
  std::optional<std::uint32_t> file_size =
      bmp_file_size(values.width, values.height, values.bytes_per_pixel, values.colour_table_size,
                    values.pixel_bytes);
  if (!file_size) return std::nullopt;
  // Every field not set here stays 0: no compression, no image size (allowed
  // for uncompressed files), no resolution, no important colours.
  BmpHeaders headers{};
  store_u16(headers, bmp_field::kType, kBmpSignature);
  store_u32(headers, bmp_field::kFileSize, *file_size);
  // This sum is part of the file size accepted above, so it fits too; a 1024-byte table puts the
  // pixels at 1078.
  store_u32(headers, bmp_field::kPixelOffset,
            static_cast<std::uint32_t>(kBmpHeadersSize + values.colour_table_size));
  store_u32(headers, bmp_field::kInfoSize, kBmpInfoHeaderSize);
  store_u32(headers, bmp_field::kWidth, values.width);
  // Stored as a positive number, which tells readers the bottom row comes first.
  store_u32(headers, bmp_field::kHeight, values.height);
  store_u16(headers, bmp_field::kPlanes, 1);
  store_u16(headers, bmp_field::kBitCount, static_cast<std::uint16_t>(values.bytes_per_pixel * 8));
  store_u32(headers, bmp_field::kColoursUsed, values.colours_used);
  return headers;
}

}  // namespace quarvel
