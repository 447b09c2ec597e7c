// What the fuzz targets check of a BMP file the program wrote: an
// uncompressed file whose headers agree with each other and with its length.
#pragma once

#include <cstdint>
#include <optional>

#include "base/bytes.h"

namespace quarvel::fuzzing {

struct BmpShape {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bits = 0;
  std::uint32_t colour_table_size = 0;  // bytes
  std::uint32_t pixel_offset = 0;
  std::uint64_t pixel_bytes = 0;
};

// The shape of a whole BMP file as the writer makes it, or nothing. A file
// that a full disk cut short (`allow_cut`) may end anywhere after its headers.
std::optional<BmpShape> bmp_shape(Bytes file, bool allow_cut = false);

}  // namespace quarvel::fuzzing
