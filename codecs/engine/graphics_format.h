// The engine's single-image record: a 64-byte header whose text starts
// "BSS-Graphics", then the pixel data (stored, or split into compressed
// planes) and, for palette images, 256 colour-table entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/bytes.h"

namespace quarvel {

inline constexpr char kGraphicsMagic[] = "BSS-Graphics";
inline constexpr std::size_t kGraphicsHeaderSize = 64;
inline constexpr std::size_t kGraphicsPaletteSize = 256 * 4;

// Where the header's fields stand; every other header byte is not interpreted.
inline constexpr std::size_t kGraphicsOffsetXField = 32;        // u16
inline constexpr std::size_t kGraphicsOffsetYField = 34;        // u16
inline constexpr std::size_t kGraphicsWidthField = 40;          // u16
inline constexpr std::size_t kGraphicsHeightField = 42;         // u16
inline constexpr std::size_t kGraphicsPixelTypeField = 48;      // u8
inline constexpr std::size_t kGraphicsCompressionField = 49;    // u8
inline constexpr std::size_t kGraphicsImageDataSizeField = 54;  // u32, not aligned

enum class PlaneCompression : std::uint8_t { stored = 0, run_length = 1, back_reference = 2 };

struct GraphicsHeader {
  std::uint16_t offset_x = 0;
  std::uint16_t offset_y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t pixel_type = 0;
  std::uint8_t compression = 0;
  std::uint32_t image_data_size = 0;  // bytes of the record after the header
};

// The header of a record that starts with the magic text and holds all 64
// header bytes; nothing otherwise.
std::optional<GraphicsHeader> parse_graphics_header(Bytes record);

// Bytes per pixel of a pixel type: 0 is 32-bit, 1 is 24-bit, 2 is 8-bit with
// a palette; other types are not converted.
std::optional<std::uint32_t> bytes_per_pixel_of(std::uint8_t pixel_type);

}  // namespace quarvel
