// convert_graphics on a record given as bytes, its image written as a BMP
// file. After every input: a declined record wrote nothing; a taken one wrote exactly one BMP file
// under the name its header gives, of the header's size and depth, holding a stored record's pixel
// bytes and palette unchanged; the run stopped only for a full disk; and nothing else escaped.
#include <string>

#include "base/format_string.h"
#include "base/run_status.h"
#include "codecs/engine/graphics_format.h"
#include "convert/graphics_converter.h"
#include "convert/image_format_registry.h"
#include "fuzz/targets/bmp_shape.h"
#include "fuzz/targets/fuzz_targets.h"
#include "fuzz/targets/image_output.h"
#include "fuzz/targets/invariant.h"

namespace quarvel::fuzzing {

void fuzz_graphics(Bytes record) {
  ImageOutput out;
  bool taken = false;
  try {
    ImageConversion conversion = convert_graphics(record, "img");
    // A 32-bit process has no room for the largest images.
    require(conversion.result != ImageConversion::Result::skipped || sizeof(void*) < 8,
            "an image was given up for memory");
    if (conversion.result == ImageConversion::Result::skipped) return;
    taken = conversion.result == ImageConversion::Result::converted;
    if (taken) write_image(out.output, *conversion.image, conversion.name);
  } catch (const RunStopped&) {
    // A 32-bit process has no room for the largest images: their conversion
    // may end for want of memory.
    require(out.disk_was_full() || sizeof(void*) < 8,
            "the conversion stopped the run without a full disk");
    return;
  }
  const auto tree = out.files.tree();
  if (!taken) {
    require(tree.empty(), "a declined record wrote a file");
    return;
  }
  const std::optional<GraphicsHeader> header = parse_graphics_header(record);
  require(header.has_value(), "a record without the header was taken");
  std::string name = "img";
  if (header->offset_x != 0 || header->offset_y != 0) {
    name += format_string("+x%dy%d", int{header->offset_x}, int{header->offset_y});
  }
  name += ".bmp";
  require(tree.size() == 1 && tree.begin()->first == name, "not one file named " + name);
  const auto& file = tree.begin()->second;
  const std::optional<BmpShape> shape = bmp_shape(file);
  require(shape.has_value(), name + " is not a BMP file");
  const std::uint32_t bytes_per_pixel = bytes_per_pixel_of(header->pixel_type).value();
  require(shape->width == header->width && shape->height == header->height &&
              shape->bits == 8 * bytes_per_pixel,
          "the BMP file's size or depth is not the header's");
  require(bytes_per_pixel != 1 || shape->colour_table_size == 1024,
          "an 8-bit image without its 256 colours");
  if (header->compression == 0) {
    const Bytes written(file);
    const Bytes pixels = written.subspan(shape->pixel_offset);
    require(sub_bytes(record, kGraphicsHeaderSize, pixels.size()) &&
                std::equal(pixels.begin(), pixels.end(), record.begin() + kGraphicsHeaderSize),
            "stored pixels were changed");
    if (bytes_per_pixel == 1) {
      const Bytes table = written.subspan(54, 1024);
      const auto palette = sub_bytes(record, kGraphicsHeaderSize + pixels.size(), 1024);
      require(palette && std::equal(table.begin(), table.end(), palette->begin()),
              "the palette was changed");
    }
  }
}

}  // namespace quarvel::fuzzing
