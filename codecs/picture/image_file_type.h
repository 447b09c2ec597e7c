// The kind of file extraction writes converted images as: BMP (the default)
// or PNG (`--png`). The converters name their outputs with its extension, and
// the extension picks the writer (image_format_registry.h).
#pragma once

#include <cstdint>
#include <string_view>

namespace quarvel {

enum class ImageFileType { bmp, png };

// ".bmp" or ".png".
constexpr std::string_view image_file_extension(ImageFileType type) {
  return type == ImageFileType::png ? ".png" : ".bmp";
}

// Whether a file of this type can hold an image of these sizes: a PNG has at
// least one row and one column (a BMP may have none).
constexpr bool image_file_holds(ImageFileType type, std::uint32_t width, std::uint32_t height) {
  return type == ImageFileType::bmp || (width != 0 && height != 0);
}

}  // namespace quarvel
