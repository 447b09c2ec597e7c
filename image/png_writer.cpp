/*
 * Turns a stored bitmap (bottom row first, colours as blue, green, red, rows padded to a stride)
 * into a PNG in memory and passes it to the output. write_png, registered under "png" during
 * static initialisation, calls encode_png and either writes the finished bytes or records why the
 * picture was skipped. encode_png checks the sizes first, then gives libspng the output callback,
 * the header, the palette for indexed pictures and finally the rows, in that order. The callback
 * appends to a vector that is returned only once the encoder reports the end of the image, so no
 * partial file gets out.
 */
#include "image/png_writer.h"

#include <spng.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "image/image_file_type.h"
#include "image/image_format_registry.h"
#include "support/checked_size.h"
#include "support/skip_reason.h"

namespace quarvel {
namespace {

// An 8-bit index reaches 255, so a palette never needs more entries than this.
constexpr std::uint32_t kMaxPaletteEntries = 256;

// Frees the encoder on every way out of encode_png, early returns and exceptions included.
struct FreeContext {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, FreeContext>;

// The encoder's output, appended to the file's bytes.
int append_output(spng_ctx*, void* user, void* data, std::size_t length) {
  auto* file = static_cast<std::vector<std::uint8_t>*>(user);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // The caller is C code, which an exception must not cross. The error status makes the encoding
  // call fail instead, and encode_png then returns nullopt.
  try {
    file->insert(file->end(), bytes, bytes + length);
  } catch (const std::bad_alloc&) {
    return SPNG_IO_ERROR;
  }
  return 0;
}

// Byte 0 is the lowest: for 0x00112233, byte 2 is 0x11 (red) and byte 0 is 0x33 (blue).
std::uint8_t colour_byte(std::uint32_t entry, unsigned byte) {
  return static_cast<std::uint8_t>(entry >> (8 * byte));
}

// The PLTE chunk: the image's entries, enough of them for every index its
// pixels use.
spng_plte palette_chunk(Bytes pixels, std::uint32_t width, std::uint32_t height, std::size_t stride,
                        std::uint32_t palette_count, const std::uint32_t* palette) {
  std::uint32_t entries =
      palette_count == 0 || palette_count > kMaxPaletteEntries ? kMaxPaletteEntries : palette_count;
  // A PNG index past the palette's end is invalid, so a short palette grows to the highest index
  // used: 16 entries and a pixel of 20 give 21.
  if (entries < kMaxPaletteEntries) {
    for (std::uint32_t y = 0; y < height; ++y) {
      // Only `width` bytes of the row, so that padding is not taken for indices.
      const Bytes row = pixels.subspan(y * stride, width);
      entries = std::max<std::uint32_t>(entries, *std::max_element(row.begin(), row.end()) + 1U);
    }
  }
  spng_plte plte{};
  plte.n_entries = entries;
  for (std::uint32_t i = 0; i < entries; ++i) {
    // Without a palette the entries form a grey ramp: index 128 becomes 0x808080. A given palette
    // is read up to `entries`, which may exceed palette_count, so it must reach that far.
    const std::uint32_t entry = palette != nullptr ? palette[i] : i | (i << 8) | (i << 16);
    plte.entries[i] = {colour_byte(entry, 2), colour_byte(entry, 1), colour_byte(entry, 0), 255};
  }
  return plte;
}

// Row `y` of the picture (the top row first) in PNG order: red, green, blue
// (and alpha), or the indices as they are.
void png_row(Bytes stored_row, std::uint32_t bytes_per_pixel, std::vector<std::uint8_t>& row) {
  // The length comes from `row`, which holds the picture's bytes alone; the stored row's padding
  // is left behind.
  if (bytes_per_pixel == 1) {
    std::copy(stored_row.begin(), stored_row.begin() + static_cast<std::ptrdiff_t>(row.size()),
              row.begin());
    return;
  }
  // Swaps the outer two colours: stored 10, 20, 30 becomes 30, 20, 10. The row's size must be a
  // multiple of bytes_per_pixel.
  for (std::size_t i = 0; i < row.size(); i += bytes_per_pixel) {
    row[i] = stored_row[i + 2];
    row[i + 1] = stored_row[i + 1];
    row[i + 2] = stored_row[i];
    if (bytes_per_pixel == 4) row[i + 3] = stored_row[i + 3];
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encode_png(
    Bytes pixels, std::uint32_t width, std::uint32_t height, std::uint32_t bytes_per_pixel,
    std::uint32_t palette_count, const std::uint32_t* palette, int compression_level) {
  if (width == 0 || height == 0) return std::nullopt;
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
      return std::nullopt;
  }
  const std::optional<std::uint64_t> stride = padded_stride(width, bytes_per_pixel);
  const std::optional<std::uint64_t> rows = stride ? checked_mul(*stride, height) : std::nullopt;
  // Every subspan below relies on this check: stride times height must lie within `pixels`.
  if (!rows || *rows > pixels.size()) return std::nullopt;
  // Inside `pixels`, so these fit size_t.
  const auto row_stride = static_cast<std::size_t>(*stride);
  // Without the padding, so it may be less than row_stride, which is used only to step between
  // rows.
  const std::size_t row_bytes = std::size_t{width} * bytes_per_pixel;

  try {
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> row(row_bytes);
    const Context context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context) return std::nullopt;
    spng_ctx* png = context.get();
    if (spng_set_png_stream(png, append_output, &file) != 0) return std::nullopt;
    spng_set_option(png, SPNG_IMG_COMPRESSION_LEVEL, compression_level);

    spng_ihdr header{width, height, 8, colour_type, 0, 0, SPNG_INTERLACE_NONE};
    if (spng_set_ihdr(png, &header) != 0) return std::nullopt;
    // An indexed PNG must have its palette ahead of the image data; the other colour types get
    // none here.
    if (bytes_per_pixel == 1) {
      spng_plte plte = palette_chunk(pixels, width, height, row_stride, palette_count, palette);
      if (spng_set_plte(png, &plte) != 0) return std::nullopt;
    }
    // With no buffer given, this call only starts the encoding; the rows follow one at a time. The
    // finalize flag has the library close the file after the last row.
    if (spng_encode_image(png, nullptr, 0, SPNG_FMT_PNG,
                          SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE) != 0) {
      return std::nullopt;
    }
    // The stored array holds the bottom row first.
    int status = 0;
    // The test runs before the decrement, so height 3 visits rows 2, 1, 0 and the unsigned counter
    // never wraps inside the body. Any nonzero status ends the loop, including the one for
    // success.
    for (std::uint32_t y = height; y-- > 0 && status == 0;) {
      png_row(pixels.subspan(y * row_stride, row_bytes), bytes_per_pixel, row);
      status = spng_encode_row(png, row.data(), row.size());
    }
    // The last row answers SPNG_EOI, not 0; anything else means an error or an unfinished image.
    if (status != SPNG_EOI) return std::nullopt;
    return file;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

// `flags` has no effect on a PNG; the parameter is there to fit the signature that register_writer
// is given.
void write_png(OutputFiles& output, std::string_view name, Bytes pixels, std::uint32_t width,
               std::uint32_t height, std::uint32_t bytes_per_pixel, std::uint32_t palette_count,
               const std::uint32_t* palette, std::uint32_t /*flags*/) {
  const std::optional<std::vector<std::uint8_t>> file =
      encode_png(pixels, width, height, bytes_per_pixel, palette_count, palette,
                 kExtractionPngCompressionLevel);
  if (!file) {
    // The converters offer no image that has no PNG form: what is left is
    // memory.
    const std::string why = image_file_holds(ImageFileType::png, width, height)
                                ? skip_phrase(SkipReason::image_too_large_for_memory)
                                : "a picture without pixels has no PNG form";
    return output.skip_output(name, why);
  }
  output.write_file(name, {Bytes(*file)});
}

// The initialiser's side effect does the work and nothing here reads the constant, hence
// maybe_unused.
[[maybe_unused]] const bool kPngWriterRegistered = register_writer("png", write_png);

}  // namespace quarvel
