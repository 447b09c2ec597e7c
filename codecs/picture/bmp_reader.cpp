#include "codecs/picture/bmp_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "base/checked_size.h"
#include "codecs/picture/bmp_layout.h"

namespace quarvel {
namespace {

// Sizes of the delivered arrays; fewer bytes than a BMP's 32-bit size fields
// can describe.
constexpr std::uint64_t kMaxArrayBytes = std::numeric_limits<std::uint32_t>::max();

bool depth_taken(std::uint32_t bit_count, std::uint32_t flags) {
  switch (bit_count) {
    case 8:
      return (flags & READ_REJECT_8BIT) == 0;
    case 16:
      return (flags & READ_REJECT_16BIT) == 0;
    case 24:
      return (flags & READ_REJECT_24BIT) == 0;
    case 32:
      return (flags & READ_REJECT_32BIT) == 0;
    default:
      return false;
  }
}

// Bit fields only say where the channels lie in 16- and 32-bit pixels; the
// bytes themselves are stored as in an uncompressed file, so they are
// delivered as they are and the masks are not looked at.
bool compression_taken(std::uint32_t compression, std::uint32_t bit_count) {
  return compression == bmp_compression::kRgb ||
         (compression == bmp_compression::kBitFields && (bit_count == 16 || bit_count == 32));
}

std::unique_ptr<std::uint8_t[]> allocate(std::uint32_t size) {
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[size]);
}

BmpDecodeResult problem(BmpProblem what, std::uint32_t value = 0) {
  return {what, value};
}

// What a BMP file holds, once its headers have been checked against its
// bytes: every size is backed by bytes of the file, so nothing allocated from
// it is larger than three times the file.
struct StoredBmp {
  Bytes table;   // the colour table's entries
  Bytes stored;  // the pixel array, `height` rows of `stride` bytes
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bytes_per_pixel = 0;
  std::uint32_t stride = 0;
  std::uint32_t length = 0;  // stride x height
  std::uint32_t entries = 0;
  bool top_down = false;
  // 8-bit pixels delivered as 3-byte ones, in rows of `expanded_stride`.
  bool expand = false;
  std::uint32_t expanded_stride = 0;
  std::uint32_t expanded_length = 0;

  // Row `r` of the delivered array (bottom row first), as the file stores it.
  Bytes row(std::uint32_t r) const {
    const std::uint32_t file_row = top_down ? height - 1 - r : r;
    return stored.subspan(std::size_t{file_row} * stride, stride);
  }
};

// Validation: the headers, what the flags refuse, and whether the file holds
// every byte they describe. Fills `bmp` only when it does.
BmpDecodeResult check_bmp(Bytes file, std::uint32_t flags, StoredBmp& bmp) {
  // The 40-byte information header and the longer ones that extend it with
  // colour space and profile fields; every other form is refused.
  BmpHeader header;
  if (const BmpDecodeResult read = parse_bmp_headers(file, BmpHeaderForms::info_v4_v5, header);
      !read.ok()) {
    return read;
  }
  const std::uint64_t headers_end = header.headers_end;
  const std::uint32_t pixel_offset = header.pixel_offset;
  const std::uint32_t bit_count = header.bits;
  const std::uint32_t compression = header.compression;
  const std::uint32_t colours_used = header.colours_used;

  if (!depth_taken(bit_count, flags)) return problem(BmpProblem::unsupported_depth, bit_count);
  if (!compression_taken(compression, bit_count)) {
    return problem(BmpProblem::unsupported_compression, compression);
  }
  const std::uint32_t bytes_per_pixel = bit_count / 8;
  const bool indexed = bytes_per_pixel == 1;
  // A count of 0 means a full table.
  const std::uint32_t entries = !indexed            ? 0
                                : colours_used == 0 ? kBmpMaxColourEntries
                                                    : colours_used;
  if (entries > kBmpMaxColourEntries) return problem(BmpProblem::too_many_colours, colours_used);

  // A negative width is taken as its magnitude, as a negative height is.
  const std::uint32_t width = header.width;
  const std::uint32_t height = header.height;
  const bool expand = indexed && (flags & READ_EXPAND_8BIT) != 0;
  const std::optional<std::uint32_t> stride = fit_u32(padded_stride(width, bytes_per_pixel));
  std::optional<std::uint32_t> length;
  if (stride) length = fit_u32(checked_mul(*stride, height));
  // The expanded array holds three bytes for every pixel, in rows whose
  // length is a 32-bit stride too (also when there are no rows at all).
  const std::optional<std::uint32_t> expanded_stride = fit_u32(checked_mul(width, 3));
  const std::optional<std::uint64_t> expanded_length =
      checked_mul(std::uint64_t{width} * 3, height);
  if (!length ||
      (expand && (!expanded_stride || !expanded_length || *expanded_length > kMaxArrayBytes))) {
    return problem(BmpProblem::too_large);
  }

  // The colour table follows the information header, whatever its size.
  const std::optional<Bytes> table =
      sub_bytes(file, headers_end, std::uint64_t{entries} * kBmpColourEntrySize);
  if (!table) return problem(BmpProblem::short_colour_table);
  const std::optional<Bytes> stored = sub_bytes(file, pixel_offset, *length);
  if (!stored) return problem(BmpProblem::short_pixels);

  bmp.table = *table;
  bmp.stored = *stored;
  bmp.width = width;
  bmp.height = height;
  bmp.bytes_per_pixel = bytes_per_pixel;
  bmp.stride = *stride;
  bmp.length = *length;
  bmp.entries = entries;
  bmp.top_down = header.top_down;
  bmp.expand = expand;
  if (expand) {
    bmp.expanded_stride = *expanded_stride;
    bmp.expanded_length = static_cast<std::uint32_t>(*expanded_length);
  }
  return {};
}

// The rows as stored, bottom row first, and the colour table of an 8-bit image.
BmpDecodeResult copy_rows(const StoredBmp& bmp, ImageRead& image, std::uint32_t* palette_count,
                          std::uint32_t* palette) {
  std::unique_ptr<std::uint8_t[]> pixels = allocate(bmp.length);
  if (!pixels) return problem(BmpProblem::no_memory);
  if (!bmp.top_down) {
    std::copy(bmp.stored.begin(), bmp.stored.end(), pixels.get());
  } else {
    for (std::uint32_t r = 0; bmp.stride != 0 && r < bmp.height; ++r) {
      const Bytes row = bmp.row(r);
      std::copy(row.begin(), row.end(), pixels.get() + std::size_t{r} * bmp.stride);
    }
  }
  if (bmp.bytes_per_pixel == 1 && palette != nullptr) {
    for (std::uint32_t i = 0; i < bmp.entries; ++i) {
      palette[i] = load_u32(bmp.table, std::size_t{i} * kBmpColourEntrySize).value_or(0);
    }
    if (palette_count != nullptr) *palette_count = bmp.entries;
  }
  image.pixels = std::move(pixels);
  image.length = bmp.length;
  image.width = bmp.width;
  image.height = bmp.height;
  image.bytes_per_pixel = bmp.bytes_per_pixel;
  image.stride = bmp.stride;
  return {};
}

// The 8-bit rows through the colour table: blue, green, red for every pixel,
// in rows without fill bytes.
BmpDecodeResult expand_rows(const StoredBmp& bmp, ImageRead& image) {
  // The working table starts all zero: indices past the file's entries
  // expand to black.
  std::array<std::uint8_t, kBmpMaxColourTableSize> working{};
  std::copy(bmp.table.begin(), bmp.table.end(), working.begin());
  std::unique_ptr<std::uint8_t[]> pixels = allocate(bmp.expanded_length);
  if (!pixels) return problem(BmpProblem::no_memory);
  std::uint8_t* out = pixels.get();
  // A zero-width image has no bytes to copy, however many rows it claims.
  for (std::uint32_t r = 0; bmp.width != 0 && r < bmp.height; ++r) {
    const Bytes row = bmp.row(r);
    for (std::uint32_t x = 0; x < bmp.width; ++x, out += 3) {
      const std::uint8_t* entry = working.data() + std::size_t{row[x]} * kBmpColourEntrySize;
      std::copy(entry, entry + 3, out);
    }
  }
  image.pixels = std::move(pixels);
  image.length = bmp.expanded_length;
  image.width = bmp.width;
  image.height = bmp.height;
  image.bytes_per_pixel = 3;
  image.stride = bmp.expanded_stride;
  return {};
}

}  // namespace

BmpDecodeResult decode_bmp(Bytes file, std::uint32_t flags, ImageRead& image,
                           std::uint32_t* palette_count, std::uint32_t* palette) {
  StoredBmp bmp;
  if (const BmpDecodeResult checked = check_bmp(file, flags, bmp); !checked.ok()) return checked;
  return bmp.expand ? expand_rows(bmp, image) : copy_rows(bmp, image, palette_count, palette);
}

}  // namespace quarvel
