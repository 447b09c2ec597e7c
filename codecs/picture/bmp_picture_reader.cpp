#include "codecs/picture/bmp_picture_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/checked_size.h"
#include "base/format_string.h"
#include "codecs/picture/bmp_header.h"
#include "codecs/picture/bmp_layout.h"

namespace quarvel {
namespace {

using namespace bmp_compression;

struct HeaderRead {
  std::optional<BmpHeader> header;
  std::string problem;
};

HeaderRead header_problem(std::string text) {
  return {std::nullopt, std::move(text)};
}

const char* compression_name(std::uint32_t compression, std::uint32_t info_size) {
  if (info_size == bmp_info_header::kOs2) {
    if (compression == kOs2Huffman1D) return "OS/2 Huffman 1D";
    if (compression == kOs2Rle24) return "OS/2 RLE24";
  }
  switch (compression) {
    case kJpeg:
      return "JPEG inside the BMP file";
    case kPng:
      return "PNG inside the BMP file";
    default:
      return "unknown";
  }
}

bool compression_fits_depth(std::uint32_t compression, std::uint32_t bits) {
  switch (compression) {
    case kRgb:
      return true;
    case kRle8:
      return bits == 8;
    case kRle4:
      return bits == 4;
    case kBitFields:
    case kAlphaBitFields:
      return bits == 16 || bits == 32;
    default:
      return false;
  }
}

HeaderRead read_header(Bytes file) {
  BmpHeader h;
  if (const BmpDecodeResult read = parse_bmp_headers(file, BmpHeaderForms::all, h); !read.ok()) {
    return header_problem(bmp_problem_text(read));
  }
  // Editors never write one; a file that has one is damaged.
  if (h.negative_width) return header_problem("unsupported BMP (negative width)");

  const bool os2_code = h.info_size == bmp_info_header::kOs2 &&
                        (h.compression == kOs2Huffman1D || h.compression == kOs2Rle24);
  const bool known_compression = h.compression <= kAlphaBitFields && h.compression != kJpeg &&
                                 h.compression != kPng && !os2_code;
  if (!known_compression) {
    return header_problem(format_string("unsupported BMP (compression %u: %s)", h.compression,
                                        compression_name(h.compression, h.info_size)));
  }
  const bool known_depth = h.bits == 1 || h.bits == 2 || h.bits == 4 || h.bits == 8 ||
                           h.bits == 16 || h.bits == 24 || h.bits == 32;
  if (!known_depth) {
    return header_problem(format_string("unsupported BMP (%u bits per pixel)", h.bits));
  }
  if (!compression_fits_depth(h.compression, h.bits)) {
    static constexpr const char* kNames[] = {
        "none", "RLE8", "RLE4", "bit fields", "", "", "alpha bit fields"};
    return header_problem(
        format_string("unsupported BMP (compression %u: %s with %u bits per pixel)", h.compression,
                      kNames[h.compression], h.bits));
  }
  return {h, {}};
}

// Bytes per stored row: whole 32-bit words.
std::optional<std::uint64_t> stored_stride(std::uint32_t width, std::uint32_t bits) {
  const std::optional<std::uint64_t> row_bits = checked_mul(width, bits);
  if (!row_bits) return std::nullopt;
  return (*row_bits + 31) / 32 * 4;
}

// One colour channel of a bit-field pixel.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint64_t top = 0;  // the largest value the channel holds
};

Channel channel_of(std::uint32_t mask) {
  Channel c;
  c.mask = mask;
  if (mask == 0) return c;
  c.shift = std::countr_zero(mask);
  c.top = (std::uint64_t{mask} >> c.shift);
  return c;
}

// Scaled to 8 bits as value x 255 / top, rounded down; an absent channel is 0.
std::uint8_t channel_value(std::uint32_t pixel, const Channel& c) {
  if (c.mask == 0) return 0;
  const std::uint64_t value = (pixel & c.mask) >> c.shift;
  if (c.top == 255) return static_cast<std::uint8_t>(value);
  return static_cast<std::uint8_t>(value * 255 / c.top);
}

bool contiguous(std::uint32_t mask) {
  if (mask == 0) return true;
  const std::uint32_t shifted = mask >> std::countr_zero(mask);
  return (shifted & (shifted + 1)) == 0;
}

struct Masks {
  std::uint32_t red = 0;
  std::uint32_t green = 0;
  std::uint32_t blue = 0;
  std::uint32_t alpha = 0;
};

struct MasksRead {
  std::optional<Masks> masks;
  std::uint64_t table_start = 0;  // where a colour table would begin after them
  std::string problem;
};

MasksRead read_masks(Bytes file, const BmpHeader& h) {
  MasksRead read;
  read.table_start = h.headers_end;
  if (h.compression != kBitFields && h.compression != kAlphaBitFields) {
    // The default layouts: 5 bits each at 16 bits, bytes blue, green, red at
    // 32 bits with the fourth byte judged by the caller.
    read.masks = h.bits == 16 ? Masks{0x7C00, 0x03E0, 0x001F, 0}
                              : Masks{0x00FF0000, 0x0000FF00, 0x000000FF, 0};
    return read;
  }
  // The masks are fields of the longer headers; after a 40-byte one they
  // follow it, where the colour table would be.
  const bool in_header =
      h.info_size >= bmp_info_header::kV2 && h.info_size != bmp_info_header::kOs2;
  const std::uint64_t at = in_header ? kBmpHeadersSize : h.headers_end;
  const bool with_alpha =
      in_header ? h.info_size >= bmp_info_header::kV3 : h.compression == kAlphaBitFields;
  const std::uint64_t count = with_alpha ? 4 : 3;
  const std::optional<Bytes> fields = sub_bytes(file, at, count * 4);
  if (!fields) {
    read.problem = "truncated BMP file (the bit-field masks run past its end)";
    return read;
  }
  if (!in_header) read.table_start = at + count * 4;
  Masks m;
  m.red = load_u32(*fields, 0).value_or(0);
  m.green = load_u32(*fields, 4).value_or(0);
  m.blue = load_u32(*fields, 8).value_or(0);
  m.alpha = with_alpha ? load_u32(*fields, 12).value_or(0) : 0;
  const std::uint64_t depth_mask = (std::uint64_t{1} << h.bits) - 1;
  for (std::uint32_t mask : {m.red, m.green, m.blue, m.alpha}) {
    if (!contiguous(mask)) {
      read.problem =
          format_string("unsupported BMP (bit-field mask 0x%08X is not one run of bits)", mask);
      return read;
    }
    if ((mask & ~depth_mask) != 0) {
      read.problem = format_string("unsupported BMP (bit-field mask 0x%08X passes %u-bit pixels)",
                                   mask, h.bits);
      return read;
    }
  }
  if ((m.red & m.green) | (m.red & m.blue) | (m.green & m.blue) |
      ((m.red | m.green | m.blue) & m.alpha)) {
    read.problem = "unsupported BMP (its bit-field masks overlap)";
    return read;
  }
  read.masks = m;
  return read;
}

// The decoded picture under construction; `index` for palette files, `rgba`
// for the others, both top row first.
class Canvas {
 public:
  bool allocate(std::uint32_t width, std::uint32_t height, bool indexed) {
    const std::optional<std::uint64_t> pixels = checked_mul(width, height);
    const std::optional<std::uint64_t> bytes = pixels ? checked_mul(*pixels, 4) : std::nullopt;
    if (!bytes || *bytes > std::numeric_limits<std::size_t>::max()) return false;
    try {
      picture.rgba.assign(static_cast<std::size_t>(*bytes), 0);
      if (indexed) picture.indices.assign(static_cast<std::size_t>(*pixels), 0);
    } catch (const std::bad_alloc&) {
      picture.rgba.clear();
      picture.indices.clear();
      return false;
    }
    picture.width = width;
    picture.height = height;
    return true;
  }

  PictureFile picture;
};

// Stored row `s` (as the file counts them) is this row of the picture.
std::size_t picture_row(const BmpHeader& h, std::uint64_t s) {
  return static_cast<std::size_t>(h.top_down ? s : h.height - 1 - s);
}

void read_indexed_rows(Bytes pixels, std::uint64_t stride, const BmpHeader& h, Canvas& canvas) {
  const std::uint32_t per_byte = 8 / h.bits;
  const auto low_mask = static_cast<std::uint8_t>((1u << h.bits) - 1);
  for (std::uint64_t s = 0; s < h.height; ++s) {
    const Bytes row =
        pixels.subspan(static_cast<std::size_t>(s * stride), static_cast<std::size_t>(stride));
    std::uint8_t* out = canvas.picture.indices.data() + picture_row(h, s) * h.width;
    for (std::uint32_t x = 0; x < h.width; ++x) {
      const std::uint8_t byte = row[x / per_byte];
      // The leftmost pixel is in the highest bits.
      const std::uint32_t shift = (per_byte - 1 - x % per_byte) * h.bits;
      out[x] = static_cast<std::uint8_t>((byte >> shift) & low_mask);
    }
  }
}

void read_true_colour_rows(Bytes pixels, std::uint64_t stride, const BmpHeader& h,
                           const Masks& masks, Canvas& canvas) {
  const Channel red = channel_of(masks.red);
  const Channel green = channel_of(masks.green);
  const Channel blue = channel_of(masks.blue);
  const Channel alpha = channel_of(masks.alpha);
  // A 32-bit file without masks keeps alpha in its fourth byte, as this
  // program's extraction writes it; many writers leave that byte 0 instead,
  // which is taken as no alpha at all.
  const bool fourth_byte_alpha = h.bits == 32 && h.compression == kRgb;
  bool any_fourth_byte = false;
  const std::uint32_t bytes_per_pixel = h.bits / 8;
  for (std::uint64_t s = 0; s < h.height; ++s) {
    const std::uint8_t* in = pixels.data() + s * stride;
    std::uint8_t* out = canvas.picture.rgba.data() + picture_row(h, s) * std::size_t{h.width} * 4;
    for (std::uint32_t x = 0; x < h.width; ++x, in += bytes_per_pixel, out += 4) {
      if (h.bits == 24) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = 255;
        continue;
      }
      std::uint32_t value = std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8;
      if (h.bits == 32) value |= std::uint32_t{in[2]} << 16 | std::uint32_t{in[3]} << 24;
      out[0] = channel_value(value, red);
      out[1] = channel_value(value, green);
      out[2] = channel_value(value, blue);
      if (fourth_byte_alpha) {
        out[3] = in[3];
        any_fourth_byte = any_fourth_byte || in[3] != 0;
      } else {
        out[3] = masks.alpha != 0 ? channel_value(value, alpha) : 255;
      }
    }
  }
  canvas.picture.has_alpha = masks.alpha != 0 || any_fourth_byte;
  if (fourth_byte_alpha && !any_fourth_byte) {
    for (std::size_t i = 3; i < canvas.picture.rgba.size(); i += 4) canvas.picture.rgba[i] = 255;
  }
}

// RLE8 and RLE4: runs and literal stretches of indices, with codes for the
// end of a row, a move right and down, and the end of the bitmap. Every
// pixel lands inside the picture or the file is refused.
std::string read_run_lengths(Bytes data, const BmpHeader& h, Canvas& canvas) {
  const char* name = h.compression == kRle8 ? "RLE8" : "RLE4";
  auto broken = [&](const char* what) { return format_string("broken %s data (%s)", name, what); };
  const bool four_bit = h.compression == kRle4;
  std::uint64_t x = 0;
  std::uint64_t y = 0;  // stored row
  std::size_t at = 0;
  // Writers code whole padded rows (ImageMagick does): pixels past the
  // right edge are dropped, as the padding of an uncompressed row is.
  auto put = [&](std::uint8_t index) {
    if (x < h.width) {
      canvas.picture
          .indices[picture_row(h, y) * std::size_t{h.width} + static_cast<std::size_t>(x)] = index;
    }
    ++x;
  };
  for (;;) {
    if (data.size() - at < 2) return broken("it ends before the end-of-bitmap code");
    const std::uint8_t count = data[at];
    const std::uint8_t code = data[at + 1];
    at += 2;
    if (count > 0) {
      if (y >= h.height) return broken("pixels past the last row");
      for (std::uint32_t i = 0; i < count; ++i) {
        put(four_bit ? static_cast<std::uint8_t>(i % 2 == 0 ? code >> 4 : code & 0x0F) : code);
      }
      continue;
    }
    if (code == 0) {  // end of row
      x = 0;
      ++y;
      if (y > h.height) return broken("rows past the last one");
      continue;
    }
    if (code == 1) return {};  // end of bitmap
    if (code == 2) {           // move right and down
      if (data.size() - at < 2) return broken("it ends before the end-of-bitmap code");
      x += data[at];
      y += data[at + 1];
      at += 2;
      if (x > h.width || y > h.height) return broken("a move passes the picture's edge");
      continue;
    }
    // `code` literal indices, padded to a whole 16-bit word.
    const std::size_t bytes = four_bit ? (code + 1u) / 2 : code;
    const std::size_t padded = (bytes + 1) & ~std::size_t{1};
    if (data.size() - at < padded) return broken("it ends before the end-of-bitmap code");
    if (y >= h.height) return broken("pixels past the last row");
    for (std::uint32_t i = 0; i < code; ++i) {
      const std::uint8_t byte = data[at + (four_bit ? i / 2 : i)];
      put(four_bit ? static_cast<std::uint8_t>(i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte);
    }
    at += padded;
  }
}

PictureRead problem(std::string text) {
  return {std::nullopt, std::move(text)};
}

}  // namespace

PictureRead decode_bmp_picture(Bytes file, const PictureLimits& limits) {
  HeaderRead header = read_header(file);
  if (!header.header) return problem(std::move(header.problem));
  const BmpHeader& h = *header.header;
  if (h.width > limits.max_width || h.height > limits.max_height) {
    return problem(format_string("too large (%u x %u pixels, at most %u x %u)", h.width, h.height,
                                 limits.max_width, limits.max_height));
  }
  const bool indexed = h.bits <= 8;
  MasksRead masks;
  if (!indexed) {
    masks = read_masks(file, h);
    if (!masks.masks) return problem(std::move(masks.problem));
  }

  std::vector<std::array<std::uint8_t, 4>> palette;
  std::vector<std::uint8_t> fourth_bytes;
  if (indexed) {
    const std::uint32_t full = 1u << h.bits;
    std::uint64_t entries = h.colours_used == 0 ? full : h.colours_used;
    if (entries > 256) {
      return problem(bmp_problem_text({BmpProblem::too_many_colours, h.colours_used}));
    }
    // OS/2 1.x files have no entry count: a full table, or as much of one as
    // lies before the pixels.
    if (h.info_size == bmp_info_header::kCore && h.pixel_offset > h.headers_end) {
      entries = std::min<std::uint64_t>(entries, (h.pixel_offset - h.headers_end) / h.entry_size);
    }
    const std::optional<Bytes> table = sub_bytes(file, h.headers_end, entries * h.entry_size);
    if (!table) return problem(bmp_problem_text({BmpProblem::short_colour_table}));
    for (std::uint64_t i = 0; i < entries; ++i) {
      const std::uint8_t* e = table->data() + i * h.entry_size;
      palette.push_back({e[2], e[1], e[0], 255});
      if (h.entry_size == 4) fourth_bytes.push_back(e[3]);
    }
  }

  Canvas canvas;
  const bool run_lengths = h.compression == kRle8 || h.compression == kRle4;
  std::optional<Bytes> stored;
  std::uint64_t stride = 0;
  if (!run_lengths) {
    const std::optional<std::uint64_t> row = stored_stride(h.width, h.bits);
    const std::optional<std::uint64_t> length = row ? checked_mul(*row, h.height) : std::nullopt;
    if (!length) return problem("unsupported BMP (image too large)");
    stride = *row;
    // The pixels must be there before anything is allocated for them.
    stored = sub_bytes(file, h.pixel_offset, *length);
    if (!stored) return problem(bmp_problem_text({BmpProblem::short_pixels}));
  } else if (h.pixel_offset > file.size()) {
    return problem(bmp_problem_text({BmpProblem::short_pixels}));
  }
  if (!canvas.allocate(h.width, h.height, indexed)) {
    return problem(format_string("not enough memory for a %u x %u picture", h.width, h.height));
  }

  if (run_lengths) {
    std::string broken = read_run_lengths(file.subspan(h.pixel_offset), h, canvas);
    if (!broken.empty()) return problem(std::move(broken));
  } else if (indexed) {
    read_indexed_rows(*stored, stride, h, canvas);
  } else {
    read_true_colour_rows(*stored, stride, h, *masks.masks, canvas);
  }

  PictureFile& picture = canvas.picture;
  if (indexed) {
    // Indices past the table show black.
    for (std::size_t i = 0; i < picture.indices.size(); ++i) {
      const std::uint8_t index = picture.indices[i];
      const std::array<std::uint8_t, 4> colour =
          index < palette.size() ? palette[index] : std::array<std::uint8_t, 4>{0, 0, 0, 255};
      std::copy(colour.begin(), colour.end(),
                picture.rgba.begin() + static_cast<std::ptrdiff_t>(i * 4));
    }
    // An OS/2 file may leave no room for a single entry before its pixels:
    // every pixel is then black, and the picture is told as true colour, as
    // a file without a table is.
    if (palette.empty()) picture.indices.clear();
    picture.palette = std::move(palette);
    picture.palette_fourth_bytes = std::move(fourth_bytes);
  }
  return {std::move(picture), {}};
}

std::optional<std::uint64_t> bmp_file_size_bound(Bytes head, const PictureLimits& limits) {
  const HeaderRead header = read_header(head);
  if (!header.header) return std::nullopt;
  const BmpHeader& h = *header.header;
  if (h.width > limits.max_width || h.height > limits.max_height) return std::nullopt;
  // Headers, masks and the largest colour table.
  std::uint64_t bound = h.headers_end + 16 + 256 * 4;
  bound = std::max<std::uint64_t>(bound, h.pixel_offset);
  const std::optional<std::uint64_t> row = stored_stride(h.width, h.bits);
  // Run-length data take at most about two bytes per pixel (literal
  // stretches of one or two pixels) and one end-of-row code per row.
  const std::optional<std::uint64_t> coded_row =
      checked_add(checked_mul(h.width, 2).value_or(UINT64_MAX), 4);
  const std::optional<std::uint64_t> pixels =
      row && coded_row ? checked_mul(std::max(*row, *coded_row), h.height) : std::nullopt;
  if (!pixels) return std::nullopt;
  const std::optional<std::uint64_t> total = checked_add(bound, *pixels);
  if (!total) return std::nullopt;
  return std::max(*total, h.profile_end);
}

}  // namespace quarvel
