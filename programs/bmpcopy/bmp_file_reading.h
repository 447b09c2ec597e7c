// Reading a BMP file the user named, for bmpcopy.
#pragma once

#include <cstdint>
#include <string_view>

#include "codecs/picture/bmp_reader.h"
#include "host/host.h"

namespace quarvel {

// Reads the file `name` (user path form) and decodes it. Does not return when
// the file cannot be opened or read, or gives no image: prints one line naming
// the file as the caller passed it, then stops the run.
void read_bmp(FileSystem& files, std::string_view name, ImageRead& image, std::uint32_t flags,
              std::uint32_t* palette_count, std::uint32_t* palette);

}  // namespace quarvel
