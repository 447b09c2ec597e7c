/*
 * Assembles one image record in memory: 64 header bytes, then the pixel data in the chosen
 * compression, then the palette. encode_graphics_record checks the input sizes against the fields
 * before it encodes, and writes the header only once the encoded length is known, since the header
 * stores it. encode_smallest_graphics_record runs that whole path once per entry of kPlaneMethods
 * and keeps the shortest result. Failure comes back as an empty optional.
 */
#include "codecs/engine/graphics_encoder.h"

#include <algorithm>
#include <limits>

#include "base/checked_size.h"
#include "codecs/engine/lz_plane_encoder.h"
#include "codecs/engine/rle_plane_encoder.h"

namespace quarvel {
namespace {

std::optional<std::vector<std::uint8_t>> encode_pixel_data(PlaneCompression compression,
                                                           Bytes pixels,
                                                           std::uint32_t bytes_per_pixel) {
  switch (compression) {
    case PlaneCompression::stored:
      return std::vector<std::uint8_t>(pixels.begin(), pixels.end());
    case PlaneCompression::run_length:
      return encode_rle_planes(pixels, bytes_per_pixel);
    case PlaneCompression::back_reference:
      return encode_lz_planes(pixels, bytes_per_pixel);
  }
  // Reached only when the enum holds a value with no enumerator, which a cast from a raw byte can
  // produce.
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encode_graphics_record(Bytes kept_header,
                                                                const GraphicsFields& fields,
                                                                Bytes pixels, Bytes palette) {
  const std::optional<PixelType> type = pixel_type_of(fields.pixel_type);
  if (!type) return std::nullopt;
  // A longer header would overrun the 64-byte record when it is copied in below.
  if (!kept_header.empty() && kept_header.size() != kGraphicsHeaderSize) return std::nullopt;
  const std::optional<std::uint64_t> array_size =
      checked_mul(padded_stride(fields.width, type->bytes_per_pixel).value(), fields.height);
  if (!array_size || pixels.size() != *array_size) return std::nullopt;
  const std::size_t palette_size = type->palette_bytes;
  if (palette.size() != palette_size) return std::nullopt;

  std::optional<std::vector<std::uint8_t>> data =
      encode_pixel_data(fields.compression, pixels, type->bytes_per_pixel);
  if (!data) return std::nullopt;
  // Summed in 64 bits so that the limit test sees the true total even where size_t has 32. An 8 x
  // 2 stored image with a palette gives 16 + 1024 = 1040, and a record of 1104 bytes.
  const std::uint64_t data_size = std::uint64_t{data->size()} + palette_size;
  if (data_size > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;

  std::vector<std::uint8_t> record(kGraphicsHeaderSize);
  // The kept bytes go in first so that the magic and fields written next replace theirs; with an
  // empty kept header the vector's zeros stay.
  std::copy(kept_header.begin(), kept_header.end(), record.begin());
  std::copy_n(kGraphicsMagic, sizeof kGraphicsMagic - 1, record.begin());
  store_u16(record, kGraphicsOffsetXField, fields.offset_x);
  store_u16(record, kGraphicsOffsetYField, fields.offset_y);
  store_u16(record, kGraphicsWidthField, fields.width);
  store_u16(record, kGraphicsHeightField, fields.height);
  record[kGraphicsPixelTypeField] = fields.pixel_type;
  record[kGraphicsCompressionField] = static_cast<std::uint8_t>(fields.compression);
  store_u32(record, kGraphicsImageDataSizeField, static_cast<std::uint32_t>(data_size));
  // The whole record must fit this process's sizes too (a 32-bit one's).
  if (data_size > std::numeric_limits<std::size_t>::max() - kGraphicsHeaderSize)
    return std::nullopt;
  record.reserve(kGraphicsHeaderSize + static_cast<std::size_t>(data_size));
  record.insert(record.end(), data->begin(), data->end());
  record.insert(record.end(), palette.begin(), palette.end());
  return record;
}

std::optional<std::vector<std::uint8_t>> encode_smallest_graphics_record(
    Bytes kept_header, const GraphicsFields& fields, Bytes pixels, Bytes palette) {
  std::optional<std::vector<std::uint8_t>> best;
  for (const PlaneMethod& method : kPlaneMethods) {
    GraphicsFields with = fields;
    with.compression = method.value;
    std::optional<std::vector<std::uint8_t>> record =
        encode_graphics_record(kept_header, with, pixels, palette);
    // A method that yields nothing is passed over, so the result is empty only if all three fail.
    if (record && (!best || record->size() < best->size())) best = std::move(record);
  }
  return best;
}

}  // namespace quarvel
