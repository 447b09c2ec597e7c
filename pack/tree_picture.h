// Image files of a tree (BMP or PNG, as editors save them) read as the
// packer needs them, and the records made of their pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "codecs/engine/graphics_encoder.h"
#include "codecs/picture/picture_file.h"
#include "host/host.h"
#include "pack/record_conversion.h"

namespace quarvel {

// What the first bytes and the size of the tree file `path` say before it
// is read whole: the most bytes it may hold, or why it gives no picture and
// what to do ("neither a BMP nor a PNG file: ..."). Pictures larger than a
// record holds are refused by their headers. Reports and stops the run only
// when the host will not deliver the file's bytes.
struct PictureCheck {
  std::uint64_t bound = 0;
  std::string problem;  // empty when the file may be read
};
PictureCheck check_tree_picture(FileSystem& files, const std::string& path);

// The picture in the tree file `path`, which check_tree_picture let be read
// with `bound`, or why it gives none.
PictureRead read_tree_picture(FileSystem& files, const std::string& path, std::uint64_t bound);

// Both: the file's signature and its size against what its headers
// describe are checked before it is read whole.
PictureRead load_tree_picture(FileSystem& files, const std::string& path);

// Whether the sizes fit a record's 16-bit fields.
bool fits_graphics_record(std::uint32_t width, std::uint32_t height);

// The record holding `image`: `fields` gives offsets and method,
// `kept_header` the header bytes of the record it replaces (or nothing for a
// new one); with `smallest` the method is whichever gives the smallest
// record. Nothing when the record would be too large for an archive.
std::optional<std::vector<std::uint8_t>> record_from_image(const RecordImage& image,
                                                           Bytes kept_header, GraphicsFields fields,
                                                           bool smallest);

}  // namespace quarvel
