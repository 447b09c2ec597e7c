// The third-party BMP test suite: its files and their header fields as listed
// in its expected.tsv, and which of them the program's reader must take.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quarvel::testing_support {

struct BmpsuiteFile {
  std::string name;  // as listed: "g/pal8.bmp"; empty for the placeholder row
  std::string path;
  // Header fields; nothing where the file's header has no such field.
  std::uint64_t pixel_offset = 0;
  std::uint64_t info_size = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint64_t bit_count = 0;
  std::optional<std::uint64_t> compression;
  std::optional<std::uint64_t> colours_used;
  std::uint64_t file_size = 0;
};

// Where the suite lives.
std::string bmpsuite_directory();

// Every file of the suite in listing order; when the suite is absent one
// placeholder row with an empty name, for tests to skip on.
std::vector<BmpsuiteFile> bmpsuite_files();

// Whether the reader must deliver the file, judged from its header fields
// alone: a 40-, 108- or 124-byte information header, 8, 16, 24 or 32 bits per
// pixel, uncompressed (or bit fields at 16 and 32 bits), at most 256 colours
// in an 8-bit file, and a colour table and pixel array of at most 4 GiB that
// the file holds.
bool reader_takes(const BmpsuiteFile& file);

// Test names: "g_pal8_bmp".
std::string test_name_of(const BmpsuiteFile& file);

inline void PrintTo(const BmpsuiteFile& file, std::ostream* out) {
  *out << file.name;
}

}  // namespace quarvel::testing_support
