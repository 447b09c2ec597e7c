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

// The picture in the tree file `path`, or why it gives none and what to do
// ("neither a BMP nor a PNG file: ..."). The file's signature and its size
// against what its headers describe are checked before it is read whole,
// and pictures larger than a record holds are refused before their pixels
// are decoded. Reports and stops the run only when the host will not
// deliver the file's bytes.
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
