// One image in memory, laid out as a BMP file stores its pixels: row 0 is the
// bottom row of the picture, rows are padded to a multiple of four bytes, a
// 3-byte pixel is blue, green, red, a 4-byte pixel blue, green, red and a
// fourth byte, a 1-byte pixel an index into `palette`. The BMP writer stores
// the array as it is, so nothing between a converter and the file reorders
// rows or swaps bytes.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include "base/bytes.h"

namespace quarvel {

class ImageBuffer {
 public:
  // The pixel array comes from calloc (see create) and goes back with free.
  struct FreePixels {
    void operator()(std::uint8_t* array) const { std::free(array); }
  };
  using PixelArray = std::unique_ptr<std::uint8_t[], FreePixels>;

  // A zero-filled image with an all-zero palette, or nothing when it is
  // declined: its row or array size does not fit 32 bits, its BMP file would
  // not fit the format's 32-bit size fields, or its pixel array cannot be
  // allocated (then `*out_of_memory`, when given, is set).
  static std::optional<ImageBuffer> create(std::uint32_t width, std::uint32_t height,
                                           std::uint32_t bytes_per_pixel,
                                           bool* out_of_memory = nullptr);
  // Whether `create` takes these sizes (it may still fail to allocate).
  static bool sizes_fit(std::uint32_t width, std::uint32_t height, std::uint32_t bytes_per_pixel);

  ImageBuffer(const ImageBuffer&) = delete;
  ImageBuffer& operator=(const ImageBuffer&) = delete;
  // A moved-from buffer is an empty 0 x 0 image, so its span stays valid.
  ImageBuffer(ImageBuffer&& other) noexcept;
  ImageBuffer& operator=(ImageBuffer&&) = delete;
  ~ImageBuffer() = default;

  MutableBytes pixel_span() { return {pixels.get(), length}; }
  Bytes pixel_span() const { return {pixels.get(), length}; }

  // Fixed at creation; users write only pixel bytes, `palette` and
  // `palette_count`.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bytes_per_pixel = 0;
  std::uint32_t stride = 0;  // width x bytes_per_pixel rounded up to a multiple of 4
  std::uint32_t length = 0;  // stride x height
  PixelArray pixels;
  // Entries whose little-endian bytes are blue, green, red, reserved.
  std::array<std::uint32_t, 256> palette{};
  std::uint32_t palette_count = 0;  // at most 256; 0 when none has been set

 private:
  ImageBuffer() = default;
};

}  // namespace quarvel
