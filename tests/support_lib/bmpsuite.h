// The third-party BMP test suite and what the program's reader must make of
// each of its files, as committed in tests/codecs/picture/bmpsuite_expected.tsv.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace quarvel::testing_support {

struct BmpsuiteExpectation {
  std::string file;  // relative to the suite: "g/pal8.bmp"
  bool accepted = false;
  // What an accepted file is delivered as (flags 0); colours is the number of
  // colour-table entries of an 8-bit file, 0 otherwise.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bits = 0;
  std::uint32_t colours = 0;
  std::string refusal;  // what a refused file's line says after "NAME: "
};

// Where the suite lives, and whether it is there.
std::string bmpsuite_directory();
bool bmpsuite_present();
std::string bmpsuite_path(const BmpsuiteExpectation& row);

// Every row of the committed expectations, whether or not the suite is
// present, so that the tests are the same either way.
std::vector<BmpsuiteExpectation> bmpsuite_expectations();

// Every .bmp file below the suite directory, relative to it, sorted.
std::vector<std::string> bmpsuite_files_on_disk();

// Test names: "g_pal8_bmp".
std::string test_name_of(const BmpsuiteExpectation& row);

inline void PrintTo(const BmpsuiteExpectation& row, std::ostream* out) {
  *out << row.file;
}

}  // namespace quarvel::testing_support
