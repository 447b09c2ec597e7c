#include "convert/conversion_attempt.h"

#include "codecs/engine/graphics_format.h"
#include "convert/composition_converter.h"
#include "convert/graphics_converter.h"
#include "names/path_names.h"

namespace quarvel {

bool attempt_conversion(OutputFiles& output, std::string_view output_path, Bytes entry,
                        ImageFileType images) {
  // Only the bytes decide: every entry is offered, whatever its name.
  if (convert_graphics(output, get_file_prefix(output_path), entry, images)) return true;
  return convert_composition(output, get_file_prefix(output_path), entry, images);
}

std::uint64_t conversion_memory(Bytes entry, ImageFileType images) {
  std::uint64_t pixels = 0;
  if (const std::optional<GraphicsHeader> header = parse_graphics_header(entry)) {
    pixels = graphics_header_convertible(*header, entry.size(), images)
                 ? graphics_pixel_bytes(*header)
                 : 0;
  } else {
    pixels = composition_largest_pixel_array(entry, images);
  }
  // A stored PNG file is about as large as the pixels it holds.
  return images == ImageFileType::png ? pixels * 2 : pixels;
}

bool may_be_converted(Bytes first_bytes) {
  return starts_with_text(first_bytes, kGraphicsMagic) ||
         starts_with_text(first_bytes, kCompositionMagic);
}

}  // namespace quarvel
