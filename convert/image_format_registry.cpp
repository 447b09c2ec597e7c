#include "convert/image_format_registry.h"

#include "convert/bmp_writer.h"
#include "names/path_names.h"

namespace quarvel {

ImageFormatRegistry& image_format_registry() {
  // Deliberately leaked: a writer may still be looked up while other static
  // objects are destroyed, and the process ending frees it anyway.
  // BMP files are always written, so their writer is there from the start.
  static ImageFormatRegistry* const registry =
      new ImageFormatRegistry{{{std::string("bitmap"), &write_bmp}}};
  return *registry;
}

bool register_writer(std::string_view format, ImageWriter writer) {
  image_format_registry().writers.insert_or_assign(std::string(format), writer);
  return true;
}

ImageWriter find_writer(std::string_view format) {
  const auto& writers = image_format_registry().writers;
  auto found = writers.find(format);
  return found == writers.end() ? nullptr : found->second;
}

std::string_view image_format_for_name(std::string_view name) {
  const std::string extension = to_lowercase(get_file_extension(name));
  if (extension == ".bmp") return "bitmap";
  if (extension == ".png") return "png";
  return "unknown";
}

void write_image(OutputFiles& output, const ImageBuffer& image, const OutputName& name) {
  const std::string_view format = image_format_for_name(name.joined());
  ImageWriter writer = find_writer(format);
  if (writer == nullptr) {
    return output.skip_output(name, "no image writer for filetype [" + std::string(format) + "]");
  }
  writer(output, name, image.pixel_span(), image.width, image.height, image.bytes_per_pixel,
         image.palette_count, image.palette.data());
}

}  // namespace quarvel
