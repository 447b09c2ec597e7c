// The sample archive the README's demo extracts: a small tree of text files,
// Shift-JIS names, and images of every kind the engine stores.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/testkit/archive_builder.h"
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

// `directories` directories of 250 small files each (1 to 400 bytes), an
// image in each and a 3 MiB file in every fourth: a run over it spends its
// time creating files, as runs over games' archives do.
std::vector<ArchiveItem> many_files_archive(int directories);

}  // namespace quarvel::testkit
