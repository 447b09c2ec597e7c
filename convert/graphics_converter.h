// Converts one engine image record into an image for a BMP (or PNG) file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "codecs/engine/graphics_format.h"
#include "codecs/picture/image_file_type.h"
#include "convert/image_conversion.h"
#include "output/output_name.h"

namespace quarvel {

// Converts the image in `record` into memory, to be written as `base` +
// "+x%dy%d" when either offset is non-zero + the extension of `images`.
// Declined when the record is not a convertible image: another format, an
// unknown pixel type or compression, bytes that do not hold what the header
// says, or an image that a file of type `images` cannot hold. Skipped (as
// image_too_large_for_memory) when the record is one but its pixel array
// cannot be had.
ImageConversion convert_graphics(Bytes record, const OutputName& base,
                                 ImageFileType images = ImageFileType::bmp);

// What the header alone says of a record of `record_size` bytes: whether the
// converter takes it (a known pixel type and compression, an image the
// buffer can hold, and stored pixels inside the record; compressed planes
// are only known to fit once decoded), and sizes that a file of type
// `images` holds.
bool graphics_header_convertible(const GraphicsHeader& header, std::uint64_t record_size,
                                 ImageFileType images = ImageFileType::bmp);

// For a header the converter takes: the bytes of the image's pixel array,
// and of the file of type `images` it becomes (for a PNG file, the most it
// can take: pixels that do not compress).
std::uint64_t graphics_pixel_bytes(const GraphicsHeader& header);
std::uint64_t graphics_output_bytes(const GraphicsHeader& header,
                                    ImageFileType images = ImageFileType::bmp);

// The name the converter writes the image under: `base`, with "+x%dy%d"
// when either offset is non-zero and the extension of `images` added to its
// suffix.
OutputName graphics_output_name(const OutputName& base, std::uint16_t offset_x,
                                std::uint16_t offset_y, ImageFileType images = ImageFileType::bmp);

}  // namespace quarvel
