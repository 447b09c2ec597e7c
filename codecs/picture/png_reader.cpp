#include "codecs/picture/png_reader.h"

#include <spng.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/checked_size.h"
#include "base/format_string.h"

namespace quarvel {
namespace {

// Ancillary chunks are parsed but never used; these bound what hostile ones
// (compressed text or profiles that inflate without end, thousands of
// chunks) can make the decoder hold, far above what editors write.
constexpr std::size_t kMaxInflatedChunkBytes = std::size_t{8} << 20;
constexpr std::size_t kMaxChunkCacheBytes = std::size_t{16} << 20;

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Deflate gives at most 1032 bytes for one it reads (a 258-byte match in two
// bits); a little more for the zlib framing.
constexpr std::uint64_t kMaxInflateRatio = 1040;

constexpr std::uint8_t kColourTypePalette = 3;
constexpr std::uint8_t kColourTypeGreyAlpha = 4;
// Samples per pixel by colour type (the library refuses types without one).
constexpr std::array<std::uint64_t, 7> kChannels = {1, 0, 3, 1, 2, 0, 4};
constexpr std::uint8_t kColourTypeRgbAlpha = 6;

struct FreeContext {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, FreeContext>;

PictureRead refused(std::string problem) {
  return PictureRead{std::nullopt, std::move(problem)};
}

// What is wrong with a file the library refused, in the words of a person
// who saved it.
PictureRead refused_by_library(int error) {
  switch (error) {
    case SPNG_ESIGNATURE:
      return refused("not a PNG file");
    case SPNG_EOF:
    case SPNG_IO_EOF:
    case SPNG_EIDAT_TOO_SHORT:
      return refused("PNG file cut short");
    case SPNG_EMEM:
      return refused("not enough memory to read the PNG file");
    case SPNG_ECHUNK_LIMITS:
      return refused("PNG file with more or larger extra chunks than an image needs");
    default:
      return refused(format_string("damaged PNG file (%s)", spng_strerror(error)));
  }
}

// A vector of `count` bytes, or nothing when there is no memory for it.
std::optional<std::vector<std::uint8_t>> allocate(std::uint64_t count) {
  if (count > std::numeric_limits<std::ptrdiff_t>::max()) return std::nullopt;
  try {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

// A 16-bit channel value scaled to 8 bits, rounded to the nearest.
std::uint8_t reduce_to_8_bits(std::uint16_t value) {
  return static_cast<std::uint8_t>((std::uint32_t{value} * 255 + 32767) / 65535);
}

// Index `i` of a row packed at `depth` bits per index, first index in the
// high bits (the layout of the file's rows).
std::uint8_t packed_index(const std::uint8_t* row, std::size_t i, unsigned depth) {
  if (depth == 8) return row[i];
  const std::size_t bit = i * depth;
  const unsigned shift = 8 - depth - static_cast<unsigned>(bit % 8);
  return static_cast<std::uint8_t>((row[bit / 8] >> shift) & ((1U << depth) - 1));
}

std::optional<std::string> fill_from_palette(spng_ctx* context, const spng_ihdr& header, Bytes rows,
                                             PictureFile& picture) {
  spng_plte plte{};
  if (spng_get_plte(context, &plte) != 0) return "PNG palette file without a palette";
  spng_trns trns{};
  const bool has_trns = spng_get_trns(context, &trns) == 0;
  picture.has_alpha = has_trns;
  picture.palette.resize(plte.n_entries);
  for (std::uint32_t i = 0; i < plte.n_entries; ++i) {
    const spng_plte_entry& entry = plte.entries[i];
    const std::uint8_t alpha = has_trns && i < trns.n_type3_entries ? trns.type3_alpha[i] : 255;
    picture.palette[i] = {entry.red, entry.green, entry.blue, alpha};
  }

  const std::size_t width = header.width;
  const std::size_t row_bytes = (width * header.bit_depth + 7) / 8;
  const std::optional<std::uint64_t> row_total = checked_mul(row_bytes, header.height);
  if (!row_total || *row_total > rows.size()) return "PNG rows shorter than the picture";
  for (std::uint32_t y = 0; y < header.height; ++y) {
    const std::uint8_t* row = rows.data() + y * row_bytes;
    for (std::uint32_t x = 0; x < header.width; ++x) {
      const std::uint8_t index = packed_index(row, x, header.bit_depth);
      if (index >= plte.n_entries) {
        return format_string("PNG pixel at %u,%u uses palette entry %u of %u", x, y,
                             unsigned{index}, plte.n_entries);
      }
      const std::size_t pixel = y * width + x;
      picture.indices[pixel] = index;
      for (std::size_t c = 0; c < 4; ++c) picture.rgba[pixel * 4 + c] = picture.palette[index][c];
    }
  }
  return std::nullopt;
}

}  // namespace

PictureRead decode_png(Bytes file, std::uint32_t max_width, std::uint32_t max_height) {
  if (file.size() < kSignature.size() ||
      !std::equal(kSignature.begin(), kSignature.end(), file.begin())) {
    return refused("not a PNG file");
  }
  const Context context(spng_ctx_new(0));
  if (!context) return refused("not enough memory to read the PNG file");
  spng_ctx* png = context.get();
  spng_set_chunk_limits(png, kMaxInflatedChunkBytes, kMaxChunkCacheBytes);
  if (const int error = spng_set_png_buffer(png, file.data(), file.size())) {
    return refused_by_library(error);
  }

  spng_ihdr header{};
  if (const int error = spng_get_ihdr(png, &header)) return refused_by_library(error);
  if (header.width > max_width || header.height > max_height) {
    return refused(format_string("PNG picture of %u x %u pixels, larger than %u x %u", header.width,
                                 header.height, max_width, max_height));
  }

  // The file's bytes bound what its pixel data can inflate to, so a small
  // file that claims a huge picture is refused before the picture's memory
  // is asked for (and, being zero-filled, touched).
  const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
  const std::uint64_t channels = kChannels[header.color_type % kChannels.size()];
  const std::optional<std::uint64_t> pixel_bits = checked_mul(pixels, channels * header.bit_depth);
  const std::optional<std::uint64_t> inflatable = checked_mul(file.size(), kMaxInflateRatio);
  if (!pixel_bits || !inflatable || *pixel_bits / 8 > *inflatable) {
    return refused(format_string("PNG file too short for a picture of %u x %u pixels", header.width,
                                 header.height));
  }

  const bool palette_file = header.color_type == kColourTypePalette;
  const bool wide = header.bit_depth == 16;
  // Palette files are decoded to their indices and coloured here, which also
  // finds indices past the palette; the rest to 8- or 16-bit RGBA, with a
  // colour key (tRNS) applied.
  const int format = palette_file ? SPNG_FMT_PNG : wide ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
  const int flags = palette_file ? 0 : SPNG_DECODE_TRNS;

  const std::optional<std::uint64_t> rgba_bytes = checked_mul(pixels, 4);
  std::size_t decoded_bytes = 0;
  if (const int error = spng_decoded_image_size(png, format, &decoded_bytes)) {
    return refused_by_library(error);
  }

  if (!rgba_bytes) return refused("not enough memory for the PNG picture");

  PictureFile picture;
  picture.width = header.width;
  picture.height = header.height;
  std::optional<std::vector<std::uint8_t>> rgba = allocate(*rgba_bytes);
  std::optional<std::vector<std::uint8_t>> decoded =
      format == SPNG_FMT_RGBA8 ? std::vector<std::uint8_t>() : allocate(decoded_bytes);
  std::optional<std::vector<std::uint8_t>> indices =
      palette_file ? allocate(pixels) : std::vector<std::uint8_t>();
  if (!rgba || !decoded || !indices) return refused("not enough memory for the PNG picture");
  picture.rgba = std::move(*rgba);
  picture.indices = std::move(*indices);

  // 8-bit RGBA is decoded straight into the picture.
  std::vector<std::uint8_t>& target = format == SPNG_FMT_RGBA8 ? picture.rgba : *decoded;
  if (const int error = spng_decode_image(png, target.data(), target.size(), format, flags)) {
    return refused_by_library(error);
  }
  // The chunks after the pixels, up to the end marker: a file cut there is
  // refused like one cut anywhere else.
  if (const int error = spng_decode_chunks(png)) return refused_by_library(error);

  if (palette_file) {
    if (std::optional<std::string> problem = fill_from_palette(png, header, *decoded, picture)) {
      return refused(std::move(*problem));
    }
    return PictureRead{std::move(picture), {}};
  }
  spng_trns trns{};
  picture.has_alpha = header.color_type == kColourTypeGreyAlpha ||
                      header.color_type == kColourTypeRgbAlpha || spng_get_trns(png, &trns) == 0;
  if (wide) {
    // Host-endian 16-bit channels.
    for (std::size_t i = 0; i < picture.rgba.size(); ++i) {
      std::uint16_t value = 0;
      std::memcpy(&value, decoded->data() + i * 2, sizeof value);
      picture.rgba[i] = reduce_to_8_bits(value);
    }
  }
  return PictureRead{std::move(picture), {}};
}

}  // namespace quarvel
