#include "codecs/picture/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <exception>
#include <optional>

#include "base/checked_size.h"
#include "codecs/picture/png_row_filter.h"

namespace quarvel {
namespace {

constexpr std::uint32_t kMaxPaletteEntries = 256;
constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kIndexed = 3;
constexpr std::uint8_t kTruecolour = 2;
constexpr std::uint8_t kTruecolourWithAlpha = 6;
// Filtered rows compressed at a time: enough that each block's codes cost
// little, few enough to stay in a core's second-level cache.
constexpr std::size_t kBandBytes = std::size_t{256} << 10;
// The longest chunk a PNG file may hold.
constexpr std::uint64_t kMaxChunkBytes = 0x7FFFFFFFU;

void append_be32(std::vector<std::uint8_t>& file, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    file.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t crc_of(std::uint32_t crc, Bytes bytes) {
  return static_cast<std::uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

// A chunk whose data is `data`, whole.
void append_chunk(std::vector<std::uint8_t>& file, const char (&type)[5], Bytes data) {
  append_be32(file, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = file.size();
  file.insert(file.end(), type, type + 4);
  file.insert(file.end(), data.begin(), data.end());
  append_be32(file, crc_of(0, Bytes(file).subspan(start)));
}

std::uint8_t colour_byte(std::uint32_t entry, unsigned byte) {
  return static_cast<std::uint8_t>(entry >> (8 * byte));
}

// The PLTE chunk's data: the image's entries, enough of them for every index
// its pixels use.
std::vector<std::uint8_t> palette_entries(Bytes pixels, std::uint32_t width, std::uint32_t height,
                                          std::size_t stride, std::uint32_t palette_count,
                                          const std::uint32_t* palette) {
  std::uint32_t entries =
      palette_count == 0 || palette_count > kMaxPaletteEntries ? kMaxPaletteEntries : palette_count;
  if (entries < kMaxPaletteEntries) {
    for (std::uint32_t y = 0; y < height; ++y) {
      const Bytes row = pixels.subspan(y * stride, width);
      entries = std::max<std::uint32_t>(entries, *std::max_element(row.begin(), row.end()) + 1U);
    }
  }
  std::vector<std::uint8_t> plte;
  plte.reserve(3 * entries);
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::uint32_t entry = palette != nullptr ? palette[i] : i | (i << 8) | (i << 16);
    plte.insert(plte.end(), {colour_byte(entry, 2), colour_byte(entry, 1), colour_byte(entry, 0)});
  }
  return plte;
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

// A stored row of 4-byte pixels as one of 3-byte pixels (still blue, green,
// red), the fourth byte left out.
void three_bytes_of_four(Bytes stored_row, std::span<std::uint8_t> row) {
  const std::uint8_t* from = stored_row.data();
  std::uint8_t* to = row.data();
  for (std::size_t i = 0; i < row.size() / 3; ++i, from += 4, to += 3) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
  }
}

// The IDAT chunks: the rows top first, filtered and compressed a band at a
// time, in one chunk unless it would grow past the longest a chunk may be.
class ImageData {
 public:
  explicit ImageData(std::vector<std::uint8_t>& file) : file_(file) { begin_chunk(); }

  void append(Bytes bytes) {
    if (length_ + bytes.size() > kMaxChunkBytes) {
      end_chunk();
      begin_chunk();
    }
    file_.insert(file_.end(), bytes.begin(), bytes.end());
    crc_ = crc_of(crc_, bytes);
    length_ += bytes.size();
  }

  void end_chunk() {
    for (unsigned b = 0; b < 4; ++b) {
      file_[start_ + b] = static_cast<std::uint8_t>(length_ >> (24 - 8 * b));
    }
    append_be32(file_, crc_);
  }

 private:
  void begin_chunk() {
    start_ = file_.size();
    append_be32(file_, 0);
    static constexpr std::array<std::uint8_t, 4> kType = {'I', 'D', 'A', 'T'};
    file_.insert(file_.end(), kType.begin(), kType.end());
    crc_ = crc_of(0, kType);
    length_ = 0;
  }

  std::vector<std::uint8_t>& file_;
  std::size_t start_ = 0;
  std::uint64_t length_ = 0;
  std::uint32_t crc_ = 0;
};

}  // namespace

unsigned png_match_distance(std::uint32_t bytes_per_pixel) {
  return bytes_per_pixel == 1 ? 4 : bytes_per_pixel;
}

bool encode_png(Bytes pixels, std::uint32_t width, std::uint32_t height,
                std::uint32_t bytes_per_pixel, std::uint32_t palette_count,
                const std::uint32_t* palette, PngScratch& scratch,
                std::vector<std::uint8_t>& file) {
  file.clear();
  if (width == 0 || height == 0) return false;
  std::uint8_t colour_type = 0;
  switch (bytes_per_pixel) {
    case 1:
      colour_type = kIndexed;
      break;
    case 3:
      colour_type = kTruecolour;
      break;
    case 4:
      colour_type = kTruecolourWithAlpha;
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
  if (rgb_of_four_bytes) colour_type = kTruecolour;
  const std::uint32_t png_bytes_per_pixel = rgb_of_four_bytes ? 3 : bytes_per_pixel;
  const std::size_t png_row_bytes = std::size_t{width} * png_bytes_per_pixel;
  const std::size_t band_rows = std::max<std::size_t>(1, kBandBytes / (png_row_bytes + 1));
  const std::size_t band_bytes = std::min<std::size_t>(band_rows, height) * (png_row_bytes + 1);

  try {
    // Room for a file of half the pixels' size, which most images come
    // under; more is asked for as it comes.
    file.reserve(static_cast<std::size_t>(*rows) / 2 + 4096);  // *rows fits: checked above
    if (scratch.rows.size() < band_bytes) scratch.rows.resize(band_bytes);
    const std::size_t room = RepeatDeflater::room_for(band_bytes);
    if (scratch.compressed.size() < room) scratch.compressed.resize(room);

    file.insert(file.end(), kSignature.begin(), kSignature.end());
    std::array<std::uint8_t, 13> header = {};
    for (unsigned b = 0; b < 4; ++b) {
      header[b] = static_cast<std::uint8_t>(width >> (24 - 8 * b));
      header[4 + b] = static_cast<std::uint8_t>(height >> (24 - 8 * b));
    }
    header[8] = 8;  // bits per sample; compression, filter and interlace methods 0
    header[9] = colour_type;
    append_chunk(file, "IHDR", header);
    if (bytes_per_pixel == 1) {
      append_chunk(file, "PLTE",
                   palette_entries(pixels, width, height, row_stride, palette_count, palette));
    }

    // The stored array holds the bottom row first. Rows whose fourth
    // bytes are left out are made a row at a time, this one and the one
    // above it.
    std::array<std::vector<std::uint8_t>, 2> three_byte_rows;
    if (rgb_of_four_bytes) {
      for (std::vector<std::uint8_t>& row : three_byte_rows) row.resize(png_row_bytes);
    }
    const auto stored_row = [&](std::size_t png_row) {
      const Bytes stored = pixels.subspan((height - 1 - png_row) * row_stride, row_bytes);
      if (!rgb_of_four_bytes) return stored;
      std::vector<std::uint8_t>& row = three_byte_rows[png_row % 2];
      three_bytes_of_four(stored, row);
      return Bytes(row);
    };
    ImageData data(file);
    scratch.deflater.restart(png_match_distance(png_bytes_per_pixel));
    Bytes previous;
    for (std::size_t first = 0; first < height; first += band_rows) {
      const std::size_t end = std::min<std::size_t>(first + band_rows, height);
      std::uint8_t* out = scratch.rows.data();
      for (std::size_t y = first; y < end; ++y, out += png_row_bytes + 1) {
        const Bytes row = stored_row(y);
        const Bytes above = y == 0 ? Bytes() : previous;
        filter_png_row(choose_png_filter(row, above, png_bytes_per_pixel), row, above,
                       png_bytes_per_pixel, std::span(out, png_row_bytes + 1));
        previous = row;
      }
      const Bytes band(scratch.rows.data(), static_cast<std::size_t>(out - scratch.rows.data()));
      const std::size_t written = scratch.deflater.add(band, end == height, scratch.compressed);
      data.append(Bytes(scratch.compressed).first(written));
    }
    data.end_chunk();
    append_chunk(file, "IEND", {});
    return true;
  } catch (const std::exception&) {  // no memory for the file or its rows
    file.clear();
    return false;
  }
}

bool encode_png(Bytes pixels, std::uint32_t width, std::uint32_t height,
                std::uint32_t bytes_per_pixel, std::uint32_t palette_count,
                const std::uint32_t* palette, std::vector<std::uint8_t>& file) {
  PngScratch scratch;
  return encode_png(pixels, width, height, bytes_per_pixel, palette_count, palette, scratch, file);
}

}  // namespace quarvel
