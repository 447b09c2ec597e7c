// Converts one engine image record into a BMP (or PNG) file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "codecs/engine/graphics_format.h"
#include "codecs/picture/image_file_type.h"
#include "output/output_files.h"

namespace quarvel {

// Writes the image in `record` as `output_prefix` + optional "+x%dy%d" +
// the extension of `images` and returns true. Returns false, having written
// and printed nothing, when the record is not a convertible image: another
// format, an unknown pixel type or compression, bytes that do not hold what
// the header says, or an image that a file of type `images` cannot hold.
bool convert_graphics(OutputFiles& output, std::string_view output_prefix, Bytes record,
                      ImageFileType images = ImageFileType::bmp);

// What the header alone says of a record of `record_size` bytes: whether the
// converter takes it (a known pixel type and compression, an image the
// buffer can hold, and stored pixels inside the record; compressed planes
// are only known to fit once decoded), and sizes that a file of type
// `images` holds.
bool graphics_header_convertible(const GraphicsHeader& header, std::uint64_t record_size,
                                 ImageFileType images = ImageFileType::bmp);

// For a header the converter takes: the bytes of the image's pixel array,
// and of the file of type `images` it becomes (for a PNG file, the most its
// stored form can take).
std::uint64_t graphics_pixel_bytes(const GraphicsHeader& header);
std::uint64_t graphics_output_bytes(const GraphicsHeader& header,
                                    ImageFileType images = ImageFileType::bmp);

// The name the converter writes the image under: the prefix, "+x%dy%d" when
// either offset is non-zero, and the extension of `images`.
std::string graphics_output_name(std::string_view output_prefix, std::uint16_t offset_x,
                                 std::uint16_t offset_y, ImageFileType images = ImageFileType::bmp);

}  // namespace quarvel
