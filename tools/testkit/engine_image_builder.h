// Builds the engine's image records: single images (stored or with either
// plane code) and image sets, plus a low-level form for forged headers.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/testkit/byte_writer.h"

namespace quarvel::testkit {

struct GraphicsImage {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t pixel_type = 0;   // 0: 32-bit, 1: 24-bit, 2: 8-bit with palette
  std::uint8_t compression = 0;  // 0 stored, 1 run-length planes, 2 back-reference planes
  std::uint16_t offset_x = 0;
  std::uint16_t offset_y = 0;
  ByteVector pixels;   // the whole pixel array, stride x height bytes, bottom row first
  ByteVector palette;  // 1024 bytes for pixel type 2
};

std::uint32_t bytes_per_pixel_for(std::uint8_t pixel_type);
std::uint32_t stride_for(std::uint16_t width, std::uint8_t pixel_type);

// A small picture (gradients and a checkerboard, fill bytes zero) as a pixel
// array of the given kind.
ByteVector picture_pixels(std::uint16_t width, std::uint16_t height, std::uint8_t pixel_type,
                          std::uint32_t seed);
// 256 entries of a colour ramp.
ByteVector colour_palette(std::uint32_t seed);

// A picture_pixels image of the given kind, with a colour_palette for 8-bit
// images, both made from `seed`.
GraphicsImage picture_image(std::uint16_t width, std::uint16_t height, std::uint8_t pixel_type,
                            std::uint8_t compression, std::uint32_t seed);

// What a viewer shows for the image: rows top first, red, green, blue bytes.
ByteVector visible_rgb(const GraphicsImage& image);

// The record, with the pixel data encoded as the compression says and
// image_data_size set to the bytes after the header.
ByteVector graphics_record(const GraphicsImage& image);

// A 64-byte header with these fields followed by `body` as it is.
ByteVector graphics_record_raw(std::uint16_t width, std::uint16_t height, std::uint8_t pixel_type,
                               std::uint8_t compression, const ByteVector& body,
                               std::uint16_t offset_x = 0, std::uint16_t offset_y = 0);

// An image set of these member records; `member_count` defaults to their number.
ByteVector composition_record(const std::vector<ByteVector>& members);
ByteVector composition_record(const std::vector<ByteVector>& members, std::uint32_t member_count);

}  // namespace quarvel::testkit
