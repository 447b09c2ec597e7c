/*
 * Works out a BMP file's layout from its header fields and returns it only if the stored pixel
 * offset, stored file size and real length agree with it. Sizes are compared last because they
 * need the colour table and row stride first. The first mismatch returns nothing.
 */
#include "fuzz/targets/bmp_shape.h"

namespace quarvel::fuzzing {

std::optional<BmpShape> bmp_shape(Bytes file, bool allow_cut) {
  if (allow_cut && file.size() < 54) {
    // Cut inside the headers: only the signature can be told.
    const bool signature =
        (file.size() < 1 || file[0] == 'B') && (file.size() < 2 || file[1] == 'M');
    // This shape is all zeros, and even an empty file gets one.
    return signature ? std::optional<BmpShape>(BmpShape{}) : std::nullopt;
  }
  // The loads below are dereferenced unchecked, so the length must be tested first.
  if (!starts_with_text(file, "BM") || file.size() < 54) return std::nullopt;
  BmpShape shape;
  const std::uint32_t file_size = *load_u32(file, 2);
  shape.pixel_offset = *load_u32(file, 10);
  const std::uint32_t info_size = *load_u32(file, 14);
  const std::int32_t width = *load_i32(file, 18);
  const std::int32_t height = *load_i32(file, 22);
  shape.bits = *load_u16(file, 28);
  const std::uint32_t compression = *load_u32(file, 30);
  const std::uint32_t colours_used = *load_u32(file, 46);
  if (info_size != 40 || compression != 0 || width < 0 || height < 0) return std::nullopt;
  if (shape.bits != 8 && shape.bits != 24 && shape.bits != 32) return std::nullopt;
  shape.width = static_cast<std::uint32_t>(width);
  shape.height = static_cast<std::uint32_t>(height);
  // An 8-bit file with a zero count has 256 entries, so its pixels start at 54 + 1024 = 1078.
  const std::uint64_t entries = shape.bits != 8 ? 0 : colours_used == 0 ? 256 : colours_used;
  if (entries > 256) return std::nullopt;
  shape.colour_table_size = static_cast<std::uint32_t>(entries * 4);
  // Rows are padded to 4 bytes: width 5 at 24 bits gives 15, rounded up to 16.
  const std::uint64_t stride =
      (std::uint64_t{shape.width} * (shape.bits / 8) + 3) & ~std::uint64_t{3};
  shape.pixel_bytes = stride * shape.height;
  if (shape.pixel_offset != 54 + shape.colour_table_size) return std::nullopt;
  if (std::uint64_t{file_size} != shape.pixel_offset + shape.pixel_bytes) return std::nullopt;
  if (file.size() != file_size && !(allow_cut && file.size() < file_size)) return std::nullopt;
  return shape;
}

}  // namespace quarvel::fuzzing
