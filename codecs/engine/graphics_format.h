// The engine's single-image record: a 64-byte header whose text starts
// "BSS-Graphics", then the pixel data (stored, or split into compressed
// planes) and, for palette images, 256 colour-table entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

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

// The pixel types a header names, and what each holds.
inline constexpr std::uint8_t kPixelType32Bit = 0;
inline constexpr std::uint8_t kPixelType24Bit = 1;
inline constexpr std::uint8_t kPixelType8Bit = 2;  // an index per pixel, with a palette

struct PixelType {
  std::uint8_t value = 0;  // the header's byte
  std::uint32_t bytes_per_pixel = 0;
  std::size_t palette_bytes = 0;  // after the pixel data
  const char* name = "";          // what the lister shows
};

inline constexpr PixelType kPixelTypes[] = {
    {kPixelType32Bit, 4, 0, "32-bit"},
    {kPixelType24Bit, 3, 0, "24-bit"},
    {kPixelType8Bit, 1, kGraphicsPaletteSize, "8-bit"},
};

// How the pixel data are stored, and each method's name.
enum class PlaneCompression : std::uint8_t { stored = 0, run_length = 1, back_reference = 2 };

struct PlaneMethod {
  PlaneCompression value = PlaneCompression::stored;
  const char* name = "";  // what the lister shows
};

inline constexpr PlaneMethod kPlaneMethods[] = {
    {PlaneCompression::stored, "stored"},
    {PlaneCompression::run_length, "run-length"},
    {PlaneCompression::back_reference, "back-reference"},
};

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

// The pixel type a header's byte names; nothing for one no record holds
// (such records are not converted).
std::optional<PixelType> pixel_type_of(std::uint8_t value);
// The pixel type whose pixels have that many bytes, if any.
std::optional<PixelType> pixel_type_with(std::uint32_t bytes_per_pixel);
// Bytes per pixel of a pixel type, if it is one.
std::optional<std::uint32_t> bytes_per_pixel_of(std::uint8_t pixel_type);

// The method a header's byte names; nothing for one no record uses.
std::optional<PlaneCompression> plane_method_of(std::uint8_t value);

// The names of a header's pixel type and method, and "unknown (N)" for a
// value that names neither.
std::string pixel_type_text(std::uint8_t value);
std::string plane_method_text(std::uint8_t value);

}  // namespace quarvel
