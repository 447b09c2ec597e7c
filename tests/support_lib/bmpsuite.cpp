#include "tests/support_lib/bmpsuite.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quarvel::testing_support {
namespace {

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

std::optional<std::uint64_t> optional_field(const std::string& text) {
  if (text == "n/a") return std::nullopt;
  return std::stoull(text);
}

}  // namespace

std::string bmpsuite_directory() {
  return QUARVEL_FIXTURES_DIR "/bmpsuite";
}

std::vector<BmpsuiteFile> bmpsuite_files() {
  std::ifstream listing(bmpsuite_directory() + "/expected.tsv");
  if (!listing) return {BmpsuiteFile{}};
  std::vector<BmpsuiteFile> files;
  bool header_seen = false;
  for (std::string line; std::getline(listing, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (!header_seen) {
      header_seen = true;  // the column names
      continue;
    }
    const std::vector<std::string> f = split_tabs(line);
    if (f.size() < 13) throw std::runtime_error("expected.tsv: short line: " + line);
    BmpsuiteFile file;
    file.name = f[0];
    file.path = bmpsuite_directory() + "/" + f[0];
    file.pixel_offset = std::stoull(f[1]);
    file.info_size = std::stoull(f[2]);
    file.width = std::stoll(f[3]);
    file.height = std::stoll(f[4]);
    file.bit_count = std::stoull(f[5]);
    file.compression = optional_field(f[6]);
    file.colours_used = optional_field(f[7]);
    file.file_size = std::stoull(f[12]);
    files.push_back(file);
  }
  return files;
}

bool reader_takes(const BmpsuiteFile& file) {
  const std::uint64_t bits = file.bit_count;
  if (file.info_size != 40 && file.info_size != 108 && file.info_size != 124) return false;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (!file.compression || !file.colours_used) return false;
  if (*file.compression != 0 && !(*file.compression == 3 && (bits == 16 || bits == 32))) {
    return false;
  }
  const std::uint64_t entries = bits != 8 ? 0 : *file.colours_used == 0 ? 256 : *file.colours_used;
  if (entries > 256) return false;
  const std::uint64_t width = static_cast<std::uint64_t>(file.width < 0 ? -file.width : file.width);
  const std::uint64_t height =
      static_cast<std::uint64_t>(file.height < 0 ? -file.height : file.height);
  const std::uint64_t stride = (width * (bits / 8) + 3) / 4 * 4;
  if (stride > 0xFFFFFFFF) return false;
  const std::uint64_t pixel_bytes = stride * height;  // below 2^63: height is a 32-bit field
  if (pixel_bytes > 0xFFFFFFFF) return false;
  return 14 + file.info_size + entries * 4 <= file.file_size &&
         file.pixel_offset + pixel_bytes <= file.file_size;
}

std::string test_name_of(const BmpsuiteFile& file) {
  if (file.name.empty()) return "SuiteAbsent";
  std::string name = file.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

}  // namespace quarvel::testing_support
