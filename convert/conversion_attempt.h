// The conversion attempt: the image converters are offered each file entry's
// bytes in a fixed order, and the first that takes the entry writes its
// output itself.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "codecs/picture/image_file_type.h"
#include "output/output_files.h"

namespace quarvel {

// True when a converter took the entry, writing its images as files of type
// `images`; false means the driver writes the entry raw under `output_path`.
bool attempt_conversion(OutputFiles& output, std::string_view output_path, Bytes entry,
                        ImageFileType images = ImageFileType::bmp);

// The most memory converting the entry allocates at once beyond its bytes:
// the pixel array of its image, or of the largest member of its image set,
// and for PNG files as much again for the file, which is made in memory.
std::uint64_t conversion_memory(Bytes entry, ImageFileType images = ImageFileType::bmp);

// Whether an entry that starts with `first_bytes` (at least its first 16, or
// all of it) could be taken by a converter; one that could not is written
// raw, and need not be held whole to find that out.
bool may_be_converted(Bytes first_bytes);

}  // namespace quarvel
