// The sample archive the README's demo extracts: a small tree of text files,
// Shift-JIS names, and images of every kind the engine stores.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/testkit/byte_writer.h"

namespace quarvel::testkit {

// A BMP file the extraction must produce, and what a viewer shows of it.
struct ExpectedImage {
  std::string path;  // below the output directory, as the host names it
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bits_per_pixel = 0;
  ByteVector rgb;  // rows top first, red, green, blue
};

struct SampleArchive {
  ByteVector bytes;
  std::vector<ExpectedImage> images;
};

SampleArchive sample_archive();

}  // namespace quarvel::testkit
