#include "convert/graphics_converter.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "base/checked_size.h"
#include "base/format_string.h"
#include "codecs/engine/graphics_format.h"
#include "codecs/engine/lz_planes.h"
#include "codecs/engine/rle_planes.h"
#include "codecs/picture/bmp_layout.h"
#include "codecs/picture/image_buffer.h"
#include "codecs/picture/image_file_type.h"

namespace quarvel {
namespace {

// Fills the pixel array from the record's image data and returns the
// position just past the pixel data, or nothing when the data are short or
// malformed.
std::optional<std::size_t> fill_pixels(const GraphicsHeader& header, Bytes record,
                                       ImageBuffer& image) {
  const Bytes data = record.subspan(kGraphicsHeaderSize);
  MutableBytes pixels = image.pixel_span();
  std::optional<std::size_t> consumed;
  switch (static_cast<PlaneCompression>(header.compression)) {
    case PlaneCompression::stored:
      if (data.size() < pixels.size()) return std::nullopt;
      std::copy_n(data.begin(), pixels.size(), pixels.begin());
      consumed = pixels.size();
      break;
    case PlaneCompression::run_length:
      consumed = decode_rle_planes(data, pixels, image.bytes_per_pixel);
      break;
    case PlaneCompression::back_reference:
      consumed = decode_lz_planes(data, pixels, image.bytes_per_pixel);
      break;
    default:
      // Decline rather than write a blank image the record never described.
      return std::nullopt;
  }
  if (!consumed) return std::nullopt;
  return kGraphicsHeaderSize + *consumed;
}

bool read_palette(Bytes record, std::size_t position, ImageBuffer& image) {
  auto palette = sub_bytes(record, position, kGraphicsPaletteSize);
  if (!palette) return false;
  for (std::size_t entry = 0; entry < image.palette.size(); ++entry) {
    image.palette[entry] = load_u32(*palette, entry * 4).value();
  }
  image.palette_count = 256;
  return true;
}

}  // namespace

bool graphics_header_convertible(const GraphicsHeader& header, std::uint64_t record_size,
                                 ImageFileType images) {
  const std::optional<PixelType> type = pixel_type_of(header.pixel_type);
  if (!type || !plane_method_of(header.compression)) return false;
  // A record that the chosen file type cannot hold is written raw, as one
  // that no converter takes.
  if (!image_file_holds(images, header.width, header.height)) return false;
  // Stored pixels (and an 8-bit image's palette after them) must all be in
  // the record, which is known before anything is allocated for them.
  if (static_cast<PlaneCompression>(header.compression) == PlaneCompression::stored) {
    const std::optional<std::uint64_t> stored =
        checked_mul(padded_stride(header.width, type->bytes_per_pixel).value(), header.height);
    if (!stored || !range_fits(record_size, kGraphicsHeaderSize, *stored + type->palette_bytes)) {
      return false;
    }
  }
  return ImageBuffer::sizes_fit(header.width, header.height, type->bytes_per_pixel);
}

std::uint64_t graphics_pixel_bytes(const GraphicsHeader& header) {
  const std::uint32_t bytes_per_pixel = bytes_per_pixel_of(header.pixel_type).value_or(4);
  return padded_stride(header.width, bytes_per_pixel).value() * header.height;
}

std::uint64_t graphics_output_bytes(const GraphicsHeader& header, ImageFileType images) {
  const std::uint32_t bytes_per_pixel = bytes_per_pixel_of(header.pixel_type).value_or(4);
  if (images == ImageFileType::png) {
    // The most the encoder writes, when no row compresses: rows with their
    // filter bytes in stored deflate blocks (at most 65,535 bytes and 6 of
    // their own each, a band of rows starting a new one), the stream's
    // header, end and checksum, chunks of at most 2^31 - 1 bytes (12 of
    // their own each) after the signature, the header and a full palette.
    const std::uint64_t rows = (std::uint64_t{header.width} * bytes_per_pixel + 1) * header.height;
    const std::uint64_t stream = rows + 6 * (rows / 65535 + header.height) + 8;
    const std::uint64_t palette = bytes_per_pixel == 1 ? 12 + 3 * 256 : 0;
    return 8 + 25 + palette + stream + 12 * (stream / 0x7FFFFFFF + 1) + 12;
  }
  const std::uint64_t colour_table = bytes_per_pixel == 1 ? kBmpMaxColourTableSize : 0;
  return bmp_file_size(header.width, header.height, bytes_per_pixel, colour_table,
                       graphics_pixel_bytes(header))
      .value_or(0);
}

OutputName graphics_output_name(const OutputName& base, std::uint16_t offset_x,
                                std::uint16_t offset_y, ImageFileType images) {
  OutputName name = base;
  if (offset_x != 0 || offset_y != 0) {
    name.suffix += format_string("+x%dy%d", int{offset_x}, int{offset_y});
  }
  name.suffix += image_file_extension(images);
  return name;
}

ImageConversion convert_graphics(Bytes record, const OutputName& base, ImageFileType images) {
  const std::optional<GraphicsHeader> header = parse_graphics_header(record);
  if (!header || !graphics_header_convertible(*header, record.size(), images)) {
    return ImageConversion::declined();
  }
  OutputName name = graphics_output_name(base, header->offset_x, header->offset_y, images);

  bool out_of_memory = false;
  std::optional<ImageBuffer> image = ImageBuffer::create(
      header->width, header->height, *bytes_per_pixel_of(header->pixel_type), &out_of_memory);
  if (out_of_memory) {
    // The record is this format's, so it is not written raw instead: the
    // image is given up with its own line.
    return ImageConversion::skipped(std::move(name), SkipReason::image_too_large_for_memory);
  }
  if (!image) return ImageConversion::declined();
  const std::optional<std::size_t> after_pixels = fill_pixels(*header, record, *image);
  if (!after_pixels) return ImageConversion::declined();
  if (image->bytes_per_pixel == 1 && !read_palette(record, *after_pixels, *image)) {
    return ImageConversion::declined();
  }
  return ImageConversion::converted(std::move(name), std::move(*image));
}

}  // namespace quarvel
