// quarvel-pack --like with edited images, through the real programs: extract
// an archive, save its images again as editors save them, repack, extract
// again, and look at the pixels.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "codecs/picture/bmp_picture_reader.h"
#include "tests/support_lib/run_program.h"
#include "tests/support_lib/temp_dir.h"
#include "tools/testkit/archive_builder.h"
#include "tools/testkit/bmp_file.h"
#include "tools/testkit/engine_image_builder.h"

namespace quarvel {
namespace {

using testing_support::ProgramResult;
using testing_support::read_file;
using testing_support::run_quarvel;
using testing_support::run_quarvel_pack;
using testing_support::TempDir;
using namespace testkit;
namespace fs = std::filesystem;

// Alpha that differs from pixel to pixel, so that a lost or swapped channel
// shows.
GraphicsImage translucent_image(std::uint16_t width, std::uint16_t height) {
  GraphicsImage image = picture_image(width, height, 0, 0, 3);
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
    image.pixels[i] = static_cast<std::uint8_t>(i * 37);
  }
  return image;
}

struct Round {
  TempDir dir;
  std::string path(const std::string& relative) const { return dir.str() + "/" + relative; }

  void archive(const std::vector<ArchiveItem>& items) const {
    dir.write("a.qvx", build_archive(items));
    fs::create_directories(dir.path() / "tree");
    const ProgramResult extracted = run_quarvel({path("a.qvx")}, path("tree"));
    ASSERT_EQ(extracted.status, 0) << extracted.errors;
  }
  ProgramResult repack() const {
    return run_quarvel_pack({"--like", path("a.qvx"), path("tree"), path("out.qvx")}, dir.str());
  }
  // The picture extraction of out.qvx writes at `relative`.
  PictureFile extracted_again(const std::string& relative) const {
    fs::remove_all(dir.path() / "again");
    fs::create_directories(dir.path() / "again");
    const ProgramResult extracted = run_quarvel({path("out.qvx")}, path("again"));
    EXPECT_EQ(extracted.status, 0) << extracted.errors;
    const PictureRead read = decode_bmp_picture(read_file(dir.path() / "again" / relative));
    EXPECT_TRUE(read.picture) << read.problem;
    return read.picture.value_or(PictureFile{});
  }
  PictureFile tree_picture(const std::string& relative) const {
    const PictureRead read = decode_bmp_picture(read_file(dir.path() / "tree" / relative));
    EXPECT_TRUE(read.picture) << read.problem;
    return read.picture.value_or(PictureFile{});
  }
};

// The picture stored with masks: each channel's 8 bits where its mask says.
ByteVector masked_pixels(const PictureFile& picture, const BmpMasks& masks) {
  auto place = [](std::uint8_t value, std::uint32_t mask) {
    return mask == 0 ? 0u : std::uint32_t{value} << std::countr_zero(mask);
  };
  ByteVector pixels;
  for (std::uint32_t row = picture.height; row-- > 0;) {  // bottom row first
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = picture.rgba.data() + (std::size_t{row} * picture.width + x) * 4;
      const std::uint32_t value = place(p[0], masks.red) | place(p[1], masks.green) |
                                  place(p[2], masks.blue) | place(p[3], masks.alpha);
      for (int b = 0; b < 4; ++b) pixels.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
    }
  }
  return pixels;
}

struct MaskLayout {
  const char* name;
  BmpMasks masks;
  std::uint32_t info_size;
  bool alpha_bit_fields;
};

void PrintTo(const MaskLayout& layout, std::ostream* out) {
  *out << layout.name;
}

class BitFieldEdit : public testing::TestWithParam<MaskLayout> {};

// Editors keep 32-bit pixels in whatever byte order their masks name; the
// edit comes back with its colours and alpha, not with channels swapped.
TEST_P(BitFieldEdit, KeepsEveryChannelWhereTheMasksSay) {
  const MaskLayout& layout = GetParam();
  Round round;
  round.archive({file("pic.dat", graphics_record(translucent_image(5, 3)))});
  PictureFile edited = round.tree_picture("pic.bmp");
  edited.rgba[0] = 10;  // the top left pixel: another red
  edited.rgba[2] = 200;
  round.dir.write("tree/pic.bmp",
                  bit_fields_bmp_file(5, 3, 32, layout.masks, masked_pixels(edited, layout.masks),
                                      layout.info_size, layout.alpha_bit_fields));
  const ProgramResult packed = round.repack();
  ASSERT_EQ(packed.status, 0) << packed.errors;
  EXPECT_EQ(round.extracted_again("pic.bmp").rgba, edited.rgba);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, BitFieldEdit,
    testing::Values(
        MaskLayout{"RgbaV5", {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}, 124, false},
        MaskLayout{"BgraV4", {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, 108, false},
        MaskLayout{"AbgrV3", {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF}, 56, false},
        MaskLayout{
            "ArgbAlphaBitFields", {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF}, 40, true}),
    [](const testing::TestParamInfo<MaskLayout>& row) { return std::string(row.param.name); });

// A huge file at an image's path is refused by its size against its headers,
// before it is read: the run's memory stays far below the file's size.
TEST(LikeRepack, RefusesAHugeImageFileWithoutReadingIt) {
  Round round;
  round.archive({file("pic.dat", graphics_record(picture_image(4, 3, 1, 0, 1)))});
  const fs::path huge = round.dir.path() / "tree" / "pic.bmp";
  fs::resize_file(huge, std::uintmax_t{2} << 30);  // sparse where the file system allows
  const ProgramResult packed = round.repack();
  EXPECT_EQ(packed.status, testing_support::kExitFailure);
  EXPECT_EQ(packed.errors, round.path("tree/pic.bmp") +
                               ": 2147483648 bytes, more than its headers describe: save it again "
                               "as PNG or as an uncompressed BMP, refused\n");
  EXPECT_FALSE(fs::exists(round.dir.path() / "out.qvx"));
  if (packed.peak_resident_kib > 0) {
    EXPECT_LT(packed.peak_resident_kib, 256 * 1024);
  }
}

}  // namespace
}  // namespace quarvel
