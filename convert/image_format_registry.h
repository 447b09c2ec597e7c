// The process-wide table of image readers and writers by format name. Formats
// file themselves during start-up (one namespace-scope line in each format's
// source); the rest of the program names no format and writes every image
// with `write_image`.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "codecs/picture/image_buffer.h"
#include "host/host.h"
#include "output/output_files.h"
#include "output/output_name.h"

namespace quarvel {

// Stores one image under `name`. `pixels` holds the stored array (its size is
// the byte count), `palette` 256 entries or is null. An image the writer
// cannot store is given up through `output` (`skip_output`), which decides
// what that means for the run.
using ImageWriter = void (*)(OutputFiles& output, const OutputName& name, Bytes pixels,
                             std::uint32_t width, std::uint32_t height,
                             std::uint32_t bytes_per_pixel, std::uint32_t palette_count,
                             const std::uint32_t* palette);

struct ImageFormatRegistry {
  std::map<std::string, ImageWriter, std::less<>> writers;
};

// The one registry, created by its first use (registrations run during static
// initialisation, in no order that can be relied on) with the BMP writer, and
// never destroyed.
ImageFormatRegistry& image_format_registry();

// Files a writer under a format name, replacing one filed before. BMP files
// are always written; formats whose library only some programs link (PNG)
// file their writer at start-up, from a source file of that library. Always
// true: the result initialises the namespace-scope variable whose only
// purpose is to run the registration before `main`.
bool register_writer(std::string_view format, ImageWriter writer);

// The writer filed under a format name, or null.
ImageWriter find_writer(std::string_view format);

// The format an output name asks for, by its extension in any letter case:
// "bitmap" for ".bmp", "png" for ".png", "unknown" for anything else.
std::string_view image_format_for_name(std::string_view name);

// Writes `image` under `name` with the writer of the format its extension
// asks for, storing the pixel array as it is, and always handing over the
// whole palette with `palette_count` (so a 1-byte image without a palette gets
// an all-zero colour table). Without such a writer the output is given up as
// "no image writer for filetype [<format>]" before any file is opened.
void write_image(OutputFiles& output, const ImageBuffer& image, const OutputName& name);

}  // namespace quarvel
