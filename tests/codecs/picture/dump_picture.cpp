// dump_picture IN OUT: decodes an image file as the packer does and writes
// what it delivers for a script to compare with an independent decoder. OUT
// gets one text line "WIDTH HEIGHT HAS_ALPHA PALETTE_ENTRIES", then the RGBA
// bytes, top row first. A refused file prints "refused: REASON" and writes
// nothing; both end with status 0, other failures with 1.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "codecs/picture/picture_decoding.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s IN OUT\n", argv[0]);
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  const quarvel::PictureRead read = quarvel::decode_picture_file(bytes);
  if (!read.picture) {
    std::printf("refused: %s\n", read.problem.c_str());
    return 0;
  }
  const quarvel::PictureFile& picture = *read.picture;
  std::ofstream out(argv[2], std::ios::binary);
  out << picture.width << ' ' << picture.height << ' ' << (picture.has_alpha ? 1 : 0) << ' '
      << picture.palette.size() << '\n';
  out.write(reinterpret_cast<const char*>(picture.rgba.data()),
            static_cast<std::streamsize>(picture.rgba.size()));
  return out ? 0 : 1;
}
