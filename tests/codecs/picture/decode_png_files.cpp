// Decodes PNG files with the program's reader and writes what it gives next
// to each, for check_png_reader_with_pil.py to compare with an independent
// image library's reading. For every IN given, IN.decoded holds either
// "refused PHRASE\n" or "picture WIDTH HEIGHT HAS_ALPHA PALETTE_ENTRIES\n"
// followed by the RGBA bytes, the palette entries (four bytes each) and the
// indices.
#include <cstdio>
#include <string>
#include <vector>

#include "codecs/picture/png_reader.h"

namespace {

std::vector<std::uint8_t> read_file(const char* path) {
  std::vector<std::uint8_t> bytes;
  if (std::FILE* file = std::fopen(path, "rb")) {
    std::uint8_t buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
      bytes.insert(bytes.end(), buffer, buffer + got);
    }
    std::fclose(file);
  }
  return bytes;
}

bool write_result(const std::string& path, const quarvel::PictureRead& read) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  if (!read.picture) {
    std::fprintf(file, "refused %s\n", read.problem.c_str());
  } else {
    const quarvel::PictureFile& picture = *read.picture;
    std::fprintf(file, "picture %u %u %d %zu\n", picture.width, picture.height,
                 picture.has_alpha ? 1 : 0, picture.palette.size());
    std::fwrite(picture.rgba.data(), 1, picture.rgba.size(), file);
    for (const auto& entry : picture.palette) std::fwrite(entry.data(), 1, entry.size(), file);
    std::fwrite(picture.indices.data(), 1, picture.indices.size(), file);
  }
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::vector<std::uint8_t> bytes = read_file(argv[i]);
    if (!write_result(std::string(argv[i]) + ".decoded", quarvel::decode_png(bytes))) {
      std::fprintf(stderr, "could not write the result for %s\n", argv[i]);
      return 1;
    }
  }
  return 0;
}
