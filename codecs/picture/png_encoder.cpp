#include "codecs/picture/png_encoder.h"

#include <spng.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "base/checked_size.h"
#include "codecs/engine/sse2.h"

namespace quarvel {
namespace {

constexpr std::uint32_t kMaxPaletteEntries = 256;

struct FreeContext {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, FreeContext>;

// The encoder's output, appended to the file's bytes.
int append_output(spng_ctx*, void* user, void* data, std::size_t length) {
  auto* file = static_cast<std::vector<std::uint8_t>*>(user);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  try {
    file->insert(file->end(), bytes, bytes + length);
  } catch (const std::exception&) {  // no memory, or more than a vector holds
    return SPNG_IO_ERROR;
  }
  return 0;
}

std::uint8_t colour_byte(std::uint32_t entry, unsigned byte) {
  return static_cast<std::uint8_t>(entry >> (8 * byte));
}

// The PLTE chunk: the image's entries, enough of them for every index its
// pixels use.
spng_plte palette_chunk(Bytes pixels, std::uint32_t width, std::uint32_t height, std::size_t stride,
                        std::uint32_t palette_count, const std::uint32_t* palette) {
  std::uint32_t entries =
      palette_count == 0 || palette_count > kMaxPaletteEntries ? kMaxPaletteEntries : palette_count;
  if (entries < kMaxPaletteEntries) {
    for (std::uint32_t y = 0; y < height; ++y) {
      const Bytes row = pixels.subspan(y * stride, width);
      entries = std::max<std::uint32_t>(entries, *std::max_element(row.begin(), row.end()) + 1U);
    }
  }
  spng_plte plte{};
  plte.n_entries = entries;
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::uint32_t entry = palette != nullptr ? palette[i] : i | (i << 8) | (i << 16);
    plte.entries[i] = {colour_byte(entry, 2), colour_byte(entry, 1), colour_byte(entry, 0), 255};
  }
  return plte;
}

// A stored row in PNG order: red, green, blue (and alpha) where the array
// holds blue, green, red (and the fourth byte).
template <std::size_t N>
void swap_red_and_blue(Bytes stored_row, std::vector<std::uint8_t>& row) {
  const std::uint8_t* from = stored_row.data();
  std::uint8_t* to = row.data();
  const std::size_t count = row.size() / N;
  if constexpr (N == 4 && std::endian::native == std::endian::little) {
    // Whole pixels as little-endian words (four at a time where the
    // processor has 16-byte vectors): the hottest loop of a --png run.
    std::size_t i = 0;
#ifdef QUARVEL_SSE2
    const __m128i red_and_blue = _mm_set1_epi32(0xFF);
    const __m128i green_and_alpha = _mm_set1_epi32(static_cast<int>(0xFF00FF00U));
    for (; i + 4 <= count; i += 4) {
      const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * 4));
      const __m128i swapped =
          _mm_or_si128(_mm_and_si128(pixels, green_and_alpha),
                       _mm_or_si128(_mm_and_si128(_mm_srli_epi32(pixels, 16), red_and_blue),
                                    _mm_slli_epi32(_mm_and_si128(pixels, red_and_blue), 16)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i * 4), swapped);
    }
#endif
    for (; i < count; ++i) {
      std::uint32_t pixel;
      std::memcpy(&pixel, from + i * 4, 4);
      pixel = (pixel & 0xFF00FF00U) | ((pixel >> 16) & 0xFFU) | ((pixel & 0xFFU) << 16);
      std::memcpy(to + i * 4, &pixel, 4);
    }
  } else {
    for (std::size_t i = 0; i < count; ++i, from += N, to += N) {
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
      if constexpr (N == 4) to[3] = from[3];
    }
  }
}

// Whether no pixel of a 4-byte array has a fourth byte other than 0: an
// image that never uses it, which would show as empty with that byte as
// alpha.
bool fourth_byte_unused(Bytes pixels, std::size_t row_stride, std::size_t row_bytes,
                        std::uint32_t height) {
  for (std::uint32_t y = 0; y < height; ++y) {
    const Bytes row = pixels.subspan(y * row_stride, row_bytes);
    for (std::size_t i = 3; i < row.size(); i += 4) {
      if (row[i] != 0) return false;
    }
  }
  return true;
}

// A stored row of 4-byte pixels as RGB, the fourth byte left out.
void rgb_of_four_byte_row(Bytes stored_row, std::vector<std::uint8_t>& row) {
  const std::uint8_t* from = stored_row.data();
  std::uint8_t* to = row.data();
  for (std::size_t i = 0; i < row.size() / 3; ++i, from += 4, to += 3) {
    to[0] = from[2];
    to[1] = from[1];
    to[2] = from[0];
  }
}

}  // namespace

bool encode_png(Bytes pixels, std::uint32_t width, std::uint32_t height,
                std::uint32_t bytes_per_pixel, std::uint32_t palette_count,
                const std::uint32_t* palette, int compression_level,
                std::vector<std::uint8_t>& file) {
  file.clear();
  if (width == 0 || height == 0) return false;
  std::uint8_t colour_type = 0;
  switch (bytes_per_pixel) {
    case 1:
      colour_type = SPNG_COLOR_TYPE_INDEXED;
      break;
    case 3:
      colour_type = SPNG_COLOR_TYPE_TRUECOLOR;
      break;
    case 4:
      colour_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
      break;
    default:
      return false;
  }
  const std::optional<std::uint64_t> stride = padded_stride(width, bytes_per_pixel);
  const std::optional<std::uint64_t> rows = stride ? checked_mul(*stride, height) : std::nullopt;
  if (!rows || *rows > pixels.size()) return false;
  // Inside `pixels`, so these fit size_t.
  const auto row_stride = static_cast<std::size_t>(*stride);
  const std::size_t row_bytes = std::size_t{width} * bytes_per_pixel;
  const bool rgb_of_four_bytes =
      bytes_per_pixel == 4 && fourth_byte_unused(pixels, row_stride, row_bytes, height);
  if (rgb_of_four_bytes) colour_type = SPNG_COLOR_TYPE_TRUECOLOR;
  const std::size_t png_row_bytes = rgb_of_four_bytes ? std::size_t{width} * 3 : row_bytes;

  try {
    // Room for the largest file the encoder makes (stored blocks add 5
    // bytes for each 64 KiB, chunk headers 12 for each 8 KiB), asked for
    // once, so that the file is never copied to grow.
    const std::uint64_t filtered = (std::uint64_t{png_row_bytes} + 1) * height;
    const std::uint64_t largest = filtered + filtered / 512 + 4096;
    if (largest <= file.max_size()) file.reserve(static_cast<std::size_t>(largest));
    std::vector<std::uint8_t> row(bytes_per_pixel == 1 ? 0 : png_row_bytes);

    const Context context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context) return false;
    spng_ctx* png = context.get();
    if (spng_set_png_stream(png, append_output, &file) != 0) return false;
    spng_set_option(png, SPNG_IMG_COMPRESSION_LEVEL, compression_level);
    spng_ihdr header{width, height, 8, colour_type, 0, 0, SPNG_INTERLACE_NONE};
    if (spng_set_ihdr(png, &header) != 0) return false;
    if (bytes_per_pixel == 1) {
      spng_plte plte = palette_chunk(pixels, width, height, row_stride, palette_count, palette);
      if (spng_set_plte(png, &plte) != 0) return false;
    }
    if (spng_encode_image(png, nullptr, 0, SPNG_FMT_PNG,
                          SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE) != 0) {
      return false;
    }
    // The stored array holds the bottom row first. Indices go as they are.
    int status = 0;
    for (std::uint32_t y = height; y-- > 0 && status == 0;) {
      const Bytes stored = pixels.subspan(y * row_stride, row_bytes);
      if (bytes_per_pixel == 1) {
        status = spng_encode_row(png, stored.data(), stored.size());
      } else {
        if (rgb_of_four_bytes) {
          rgb_of_four_byte_row(stored, row);
        } else if (bytes_per_pixel == 4) {
          swap_red_and_blue<4>(stored, row);
        } else {
          swap_red_and_blue<3>(stored, row);
        }
        status = spng_encode_row(png, row.data(), row.size());
      }
    }
    return status == SPNG_EOI;
  } catch (const std::exception&) {  // no memory for the file or its rows
    file.clear();
    return false;
  }
}

}  // namespace quarvel
