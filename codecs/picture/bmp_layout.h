// The uncompressed BMP file as this program writes and reads it: a 14-byte
// file header, a 40-byte information header, a colour table for 8-bit images
// and the pixel array, bottom row first. All fields are little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace quarvel {

inline constexpr std::size_t kBmpFileHeaderSize = 14;
inline constexpr std::size_t kBmpInfoHeaderSize = 40;
inline constexpr std::size_t kBmpHeadersSize = kBmpFileHeaderSize + kBmpInfoHeaderSize;

// "BM" read as a little-endian 16-bit value.
inline constexpr std::uint16_t kBmpSignature = 0x4D42;

// A colour table entry is four bytes: blue, green, red, reserved.
inline constexpr std::size_t kBmpColourEntrySize = 4;
inline constexpr std::uint32_t kBmpMaxColourEntries = 256;
inline constexpr std::size_t kBmpMaxColourTableSize = kBmpMaxColourEntries * kBmpColourEntrySize;

// File offsets of the header fields, named as the format names them.
namespace bmp_field {
inline constexpr std::size_t kType = 0;
inline constexpr std::size_t kFileSize = 2;
inline constexpr std::size_t kReserved1 = 6;
inline constexpr std::size_t kReserved2 = 8;
inline constexpr std::size_t kPixelOffset = 10;
inline constexpr std::size_t kInfoSize = 14;
inline constexpr std::size_t kWidth = 18;
inline constexpr std::size_t kHeight = 22;
inline constexpr std::size_t kPlanes = 26;
inline constexpr std::size_t kBitCount = 28;
inline constexpr std::size_t kCompression = 30;
inline constexpr std::size_t kImageSize = 34;
inline constexpr std::size_t kXPixelsPerMeter = 38;
inline constexpr std::size_t kYPixelsPerMeter = 42;
inline constexpr std::size_t kColoursUsed = 46;
inline constexpr std::size_t kColoursImportant = 50;
}  // namespace bmp_field

// The size of the BMP file that holds an image with these values, or nothing
// when the format cannot describe it: sizes and offsets are 32-bit fields (the
// whole file must stay below kBmpFileSizeLimit), width and height signed
// 32-bit fields that must stay positive (a negative height would mean top row
// first), and the bit count a 16-bit field.
std::optional<std::uint32_t> bmp_file_size(std::uint64_t width, std::uint64_t height,
                                           std::uint64_t bytes_per_pixel,
                                           std::uint64_t colour_table_size,
                                           std::uint64_t pixel_bytes);

using BmpHeaders = std::array<std::uint8_t, kBmpHeadersSize>;

struct BmpHeaderValues {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bytes_per_pixel = 0;
  std::uint32_t colour_table_size = 0;  // bytes
  std::uint32_t colours_used = 0;       // 0 for a full table of 256 entries
  std::uint64_t pixel_bytes = 0;
};

// Both headers for an uncompressed file with the colour table directly after
// them, or nothing when `bmp_file_size` refuses the values.
std::optional<BmpHeaders> encode_bmp_headers(const BmpHeaderValues& values);

}  // namespace quarvel
