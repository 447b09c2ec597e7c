// A picture read from an image file that an editor may have written, in one
// layout whatever the file's format (BMP or PNG), so the packer compares and
// converts every file the same way.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarvel {

struct PictureFile {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Red, green, blue, alpha for every pixel, top row first, rows without fill
  // bytes: width x height x 4 bytes. A file without alpha gives 255.
  std::vector<std::uint8_t> rgba;
  // Whether the file stores an alpha channel (an alpha mask, a PNG alpha
  // channel or a tRNS chunk), whatever its values.
  bool has_alpha = false;
  // For a file that stores a palette and an index per pixel: its entries
  // (red, green, blue, alpha) in the file's order, and the indices, top row
  // first. Both empty for a true-colour file.
  std::vector<std::array<std::uint8_t, 4>> palette;
  std::vector<std::uint8_t> indices;
  // The fourth byte of each entry of a BMP colour table of 4-byte entries,
  // as the file stores it (a reserved byte that most writers leave 0); empty
  // for other files.
  std::vector<std::uint8_t> palette_fourth_bytes;
};

// A decoder's answer: the picture, or why the file gives none, as a phrase
// without the file's name ("not a PNG file", "RLE8 data run past the end of
// the file", ...).
struct PictureRead {
  std::optional<PictureFile> picture;
  std::string problem;
};

}  // namespace quarvel
