#include "convert/png_writer.h"

#include <string>
#include <vector>

#include "codecs/picture/image_file_type.h"
#include "codecs/picture/png_encoder.h"
#include "convert/image_format_registry.h"
#include "report/skip_reason.h"

namespace quarvel {
namespace {

// What a thread keeps for its next image: a file of up to 2 MiB (a 1024 x
// 768 picture's takes about one) and the encoder's band buffers (about 1
// MiB). More, taken for an exceptionally large image, is let go.
constexpr std::size_t kKeptPngFileBytes = std::size_t{2} << 20;
constexpr std::size_t kKeptPngScratchBytes = std::size_t{2} << 20;

}  // namespace

void write_png(OutputFiles& output, const OutputName& name, Bytes pixels, std::uint32_t width,
               std::uint32_t height, std::uint32_t bytes_per_pixel, std::uint32_t palette_count,
               const std::uint32_t* palette) {
  // Each thread keeps its buffers for the next image, so that writing many
  // images neither faults in fresh pages for every one nor takes the
  // process's memory lock to map them.
  thread_local std::vector<std::uint8_t> file;
  thread_local PngScratch scratch;
  const bool encoded =
      encode_png(pixels, width, height, bytes_per_pixel, palette_count, palette, scratch, file);
  if (encoded) output.write_file(name, {Bytes(file)});
  if (file.capacity() > kKeptPngFileBytes) std::vector<std::uint8_t>().swap(file);
  if (scratch.kept_bytes() > kKeptPngScratchBytes) scratch = PngScratch();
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
