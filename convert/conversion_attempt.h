// The conversion attempt: the image converters are offered each file entry's
// bytes in a fixed order, and what the first that takes the entry makes of it
// goes to the entry's outputs.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "codecs/picture/image_file_type.h"
#include "output/output_files.h"

namespace quarvel {

// What the attempt made of an entry, for the caller's raw write.
enum class ConversionResult {
  // A converter took it: its images are written, or skipped with their lines.
  converted,
  // No converter takes it: the entry is written raw.
  declined,
  // An image set with members that failed (one line each): the entry is
  // written raw as well.
  converted_in_part,
};

// Converts the entry whose path is `entry_path`, handing each image (as a
// file of type `images`, named after the path less its extension) and each
// output given up to `output`, which decides what a skip means; converters
// themselves write and print nothing.
ConversionResult attempt_conversion(OutputFiles& output, std::string_view entry_path, Bytes entry,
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
