// make_edit_archive OUT: the archive the editor round trips start from, one
// image of every kind an edit must respect: 32-bit with alpha that varies,
// 32-bit opaque, 32-bit with alpha 0 everywhere, 24-bit, 8-bit, and a raw
// file.
#include <cstdio>
#include <fstream>

#include "tools/testkit/archive_builder.h"
#include "tools/testkit/engine_image_builder.h"

using namespace quarvel::testkit;

namespace {

GraphicsImage with_alpha(GraphicsImage image, int alpha) {
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
    image.pixels[i] =
        alpha < 0 ? static_cast<std::uint8_t>(i * 37) : static_cast<std::uint8_t>(alpha);
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
    return 1;
  }
  const ByteVector archive = build_archive({
      file("translucent.dat", graphics_record(with_alpha(picture_image(13, 7, 0, 1, 1), -1))),
      file("opaque.dat", graphics_record(with_alpha(picture_image(13, 7, 0, 2, 2), 255))),
      file("clear.dat", graphics_record(with_alpha(picture_image(13, 7, 0, 0, 3), 0))),
      file("rgb.dat", graphics_record(picture_image(37, 23, 1, 1, 4))),
      file("indexed.dat", graphics_record(picture_image(37, 23, 2, 2, 5))),
      file("notes.txt", bytes_of("notes\n")),
  });
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(archive.data()),
            static_cast<std::streamsize>(archive.size()));
  return out ? 0 : 1;
}
