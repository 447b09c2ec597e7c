// Writes one image as a PNG file through the outputs.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "output/output_files.h"
#include "output/output_name.h"

namespace quarvel {

// The writer filed under "png": encodes (png_encoder.h) and writes `name` through `output`. An
// image that has no PNG form is given up with one line (`skip_output`).
void write_png(OutputFiles& output, const OutputName& name, Bytes pixels, std::uint32_t width,
               std::uint32_t height, std::uint32_t bytes_per_pixel, std::uint32_t palette_count,
               const std::uint32_t* palette);

}  // namespace quarvel
