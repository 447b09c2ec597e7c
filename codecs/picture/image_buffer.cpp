#include "codecs/picture/image_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/checked_size.h"
#include "codecs/picture/bmp_layout.h"

namespace quarvel {

bool ImageBuffer::sizes_fit(std::uint32_t width, std::uint32_t height,
                            std::uint32_t bytes_per_pixel) {
  std::optional<std::uint32_t> stride = fit_u32(padded_stride(width, bytes_per_pixel));
  if (!stride) return false;
  std::optional<std::uint32_t> length = fit_u32(checked_mul(*stride, height));
  if (!length) return false;
  // Judged with the largest colour table the writer may store, so that every
  // buffer that exists can be written whatever palette its creator sets.
  const std::uint64_t colour_table = bytes_per_pixel == 1 ? kBmpMaxColourTableSize : 0;
  return bmp_file_size(width, height, bytes_per_pixel, colour_table, *length).has_value();
}

std::optional<ImageBuffer> ImageBuffer::create(std::uint32_t width, std::uint32_t height,
                                               std::uint32_t bytes_per_pixel, bool* out_of_memory) {
  if (!sizes_fit(width, height, bytes_per_pixel)) return std::nullopt;
  const std::optional<std::uint32_t> stride = fit_u32(padded_stride(width, bytes_per_pixel));
  const std::optional<std::uint32_t> length = fit_u32(checked_mul(*stride, height));

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  // Fuzzing builds decline pixel arrays over 64 MiB. Under AddressSanitizer
  // freeing a buffer costs a pass over shadow memory an eighth of its size,
  // and random headers describe gigabyte images on most inputs: the harnesses
  // would run a few inputs a second. Every check above still runs.
  if (*length > (std::uint32_t{64} << 20)) return std::nullopt;
#endif

  // Zeroed by calloc, which takes a large block as fresh pages from the
  // system without touching them: a record that describes a huge image and
  // is then declined, or decodes only a little, costs what its bytes reach
  // rather than a clearing pass over up to 4 GiB. (Zero bytes are asked for
  // as one, so that an empty image still has an array.)
  PixelArray pixels(
      static_cast<std::uint8_t*>(std::calloc(std::max<std::uint32_t>(*length, 1), 1)));
  if (!pixels) {
    if (out_of_memory != nullptr) *out_of_memory = true;
    return std::nullopt;
  }

  ImageBuffer image;
  image.width = width;
  image.height = height;
  image.bytes_per_pixel = bytes_per_pixel;
  image.stride = *stride;
  image.length = *length;
  image.pixels = std::move(pixels);
  return image;
}

ImageBuffer::ImageBuffer(ImageBuffer&& other) noexcept
    : width(std::exchange(other.width, 0)),
      height(std::exchange(other.height, 0)),
      bytes_per_pixel(std::exchange(other.bytes_per_pixel, 0)),
      stride(std::exchange(other.stride, 0)),
      length(std::exchange(other.length, 0)),
      pixels(std::move(other.pixels)),
      palette(other.palette),
      palette_count(std::exchange(other.palette_count, 0)) {}

}  // namespace quarvel
