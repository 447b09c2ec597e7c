// make_edit_archive OUT: the archive the editor round trips start from, one
// image of every kind an edit must respect: 32-bit with alpha that varies
// (fully transparent pixels keeping a colour among them), 32-bit opaque,
// 32-bit with alpha 0 everywhere, 24-bit, 8-bit (a palette with repeated
// colours and fourth bytes that are not 0), and a raw file.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <fstream>

#include "tools/testkit/archive_builder.h"
#include "tools/testkit/engine_image_builder.h"

using namespace quarvel::testkit;

namespace {

// Alpha `alpha` everywhere, or with -1 alpha that varies, 0 in every
// third pixel.
GraphicsImage with_alpha(GraphicsImage image, int alpha) {
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
    const bool hidden = i / 4 % 3 == 0;
    image.pixels[i] = alpha >= 0 ? static_cast<std::uint8_t>(alpha)
                                 : static_cast<std::uint8_t>(hidden ? 0 : i * 37);
  }
  return image;
}

// Every odd entry shows the colour of the entry before it; every fourth byte
// is the entry's own.
GraphicsImage with_repeats_and_fourth_bytes(GraphicsImage image) {
  for (std::size_t e = 0; e < 256; ++e) {
    const auto at = static_cast<std::ptrdiff_t>(e * 4);
    if (e % 2 == 1) std::copy_n(image.palette.begin() + at - 4, 3, image.palette.begin() + at);
    image.palette[e * 4 + 3] = static_cast<std::uint8_t>(e * 7 + 1);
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
      file("indexed.dat",
           graphics_record(with_repeats_and_fourth_bytes(picture_image(37, 23, 2, 2, 5)))),
      file("notes.txt", bytes_of("notes\n")),
  });
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(archive.data()),
            static_cast<std::streamsize>(archive.size()));
  return out ? 0 : 1;
}
