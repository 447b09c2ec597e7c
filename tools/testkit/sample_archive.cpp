/*
 * Builds two archives' worth of test items from generated text, pictures and filler. The first is
 * assembled into bytes, and each picture put into it is also recorded as the BMP expected from it,
 * so contents and expectations come from the same image object. The second is returned as an item
 * list, for the caller to build. Items are order-dependent: a push opens a directory for the files
 * after it, until its pop.
 */
#include "tools/testkit/sample_archive.h"

#include "tools/testkit/archive_builder.h"
#include "tools/testkit/engine_image_builder.h"

namespace quarvel::testkit {
namespace {

ExpectedImage expect(const std::string& path, const GraphicsImage& image) {
  return {path, image.width, image.height, bytes_per_pixel_for(image.pixel_type) * 8,
          visible_rgb(image)};
}

}  // namespace

SampleArchive sample_archive() {
  SampleArchive sample;
  // The two-level "text\\jp" is one push and takes one pop, so empty.bin lands in data. The images
  // push stays open until the pop after the last picture.
  std::vector<ArchiveItem> items = {
      file("readme.txt", bytes_of("A sample archive made by quarvel's own tools.\n")),
      push("data"),
      file("config.ini", bytes_of("[game]\ntitle=sample\n")),
      push("text\\jp"),
      file("\x93\xfa\x96\x7b\x8c\xea.txt", bytes_of("konnichiwa\n")),  // 日本語.txt
      pop(),
      file("empty.bin", {}),
      pop(),
      push("images"),
  };

  const char* kinds[] = {"rgba", "rgb", "palette"};
  const char* methods[] = {"stored", "rle", "lz"};
  // The loop indices are both the codes passed to picture_image and the positions in the name
  // tables, so the tables must keep the order of the codes.
  for (std::uint8_t pixel_type = 0; pixel_type < 3; ++pixel_type) {
    for (std::uint8_t compression = 0; compression < 3; ++compression) {
      const std::string name = std::string(kinds[pixel_type]) + "_" + methods[compression];
      // Odd widths, so rows carry fill bytes.
      const GraphicsImage image = picture_image(37, 23, pixel_type, compression, compression);
      items.push_back(file(name + ".dat", graphics_record(image)));
      sample.images.push_back(expect("images/" + name + ".bmp", image));
    }
  }

  // The offsets must be set before the record is made; they reappear in the expected name as
  // +x16y32.
  GraphicsImage sprite = picture_image(16, 16, 1, 2, 3);
  sprite.offset_x = 16;
  sprite.offset_y = 32;
  items.push_back(file("sprite.dat", graphics_record(sprite)));
  sample.images.push_back(expect("images/sprite+x16y32.bmp", sprite));

  GraphicsImage icon0 = picture_image(12, 12, 0, 1, 1);
  GraphicsImage icon1 = picture_image(12, 12, 1, 2, 2);
  icon1.offset_x = 4;
  icon1.offset_y = 8;
  GraphicsImage icon2 = picture_image(12, 12, 2, 0, 3);
  // One record yields three expected files, numbered from 000 in the order given here.
  items.push_back(
      file("icons.dat", composition_record({graphics_record(icon0), graphics_record(icon1),
                                            graphics_record(icon2)})));
  sample.images.push_back(expect("images/icons+000.bmp", icon0));
  sample.images.push_back(expect("images/icons+001+x4y8.bmp", icon1));
  sample.images.push_back(expect("images/icons+002.bmp", icon2));

  const GraphicsImage button = picture_image(20, 10, 1, 1, 4);
  items.push_back(file("\x83\x7b\x83\x5e\x83\x93.dat", graphics_record(button)));  // ボタン.dat
  sample.images.push_back(expect("images/ボタン.bmp", button));
  items.push_back(pop());

  sample.bytes = build_archive(items);
  return sample;
}

std::vector<ArchiveItem> many_files_archive(int directories) {
  std::vector<ArchiveItem> items;
  for (int directory = 0; directory < directories; ++directory) {
    items.push_back(push("d" + std::to_string(directory)));
    for (int f = 0; f < 250; ++f) {
      // Sizes run from 1 to 400: file 11 of directory 0 gets 1 + 407 % 400 = 8 bytes.
      const std::size_t size = 1 + static_cast<std::size_t>((f * 37 + directory * 11) % 400);
      items.push_back(
          file("f" + std::to_string(f), ByteVector(size, static_cast<std::uint8_t>('a' + f % 26))));
    }
    items.push_back(file("picture.dat", graphics_record(picture_image(
                                            40, 30, 1, 0, static_cast<std::uint32_t>(directory)))));
    // Directory 0 counts, so five directories hold two large files, in d0 and d4.
    if (directory % 4 == 0) {
      items.push_back(file("large.bin",
                           ByteVector(std::size_t{3} << 20, static_cast<std::uint8_t>(directory))));
    }
    items.push_back(pop());
  }
  return items;
}

}  // namespace quarvel::testkit
