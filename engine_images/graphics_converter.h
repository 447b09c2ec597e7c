// Converts one engine image record into a BMP file.
#pragma once

#include <string_view>

#include "support/bytes.h"
#include "support/output_files.h"

namespace quarvel {

// Writes the image in `record` as `output_prefix` + optional "+x%dy%d" +
// ".bmp" and returns true. Returns false, having written and printed nothing,
// when the record is not a convertible image: another format, an unknown
// pixel type or compression, or bytes that do not hold what the header says.
bool convert_graphics(OutputFiles& output, std::string_view output_prefix, Bytes record);

}  // namespace quarvel
