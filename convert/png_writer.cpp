#include "convert/png_writer.h"

#include <string>
#include <vector>

#include "codecs/picture/image_file_type.h"
#include "codecs/picture/png_encoder.h"
#include "convert/image_format_registry.h"
#include "report/skip_reason.h"

namespace quarvel {
namespace {

constexpr std::size_t kKeptPngBufferBytes = std::size_t{16} << 20;

}  // namespace

void write_png(OutputFiles& output, const OutputName& name, Bytes pixels, std::uint32_t width,
               std::uint32_t height, std::uint32_t bytes_per_pixel, std::uint32_t palette_count,
               const std::uint32_t* palette) {
  // Each thread keeps its file buffer for the next image, so that writing
  // many images does not fault in fresh pages for every one; one grown for
  // an exceptionally large image is let go.
  thread_local std::vector<std::uint8_t> file;
  const bool encoded = encode_png(pixels, width, height, bytes_per_pixel, palette_count, palette,
                                  kExtractionPngCompressionLevel, file);
  if (encoded) output.write_file(name, {Bytes(file)});
  if (file.capacity() > kKeptPngBufferBytes) std::vector<std::uint8_t>().swap(file);
  if (encoded) return;
  // The converters offer no image that has no PNG form: what is left is
  // memory, which work beside this may be holding.
  if (image_file_holds(ImageFileType::png, width, height)) {
    output.skip_output_short_of_memory(name);
  } else {
    output.skip_output(name, "a picture without pixels has no PNG form");
  }
}

[[maybe_unused]] const bool kPngWriterRegistered = register_writer("png", write_png);

}  // namespace quarvel
