#include "convert/graphics_converter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "convert/image_format_registry.h"
#include "tests/support_lib/allocation_tally.h"
#include "tests/support_lib/memory_output.h"
#include "tests/support_lib/run_program.h"
#include "tests/support_lib/sanitizer_build.h"
#include "tests/support_lib/temp_dir.h"
#include "tools/testkit/archive_builder.h"
#include "tools/testkit/bmp_file.h"
#include "tools/testkit/engine_image_builder.h"
#include "tools/testkit/plane_encoders.h"

namespace quarvel {
namespace {

using testing_support::MemoryOutput;
using namespace testkit;

// The BMP a converted image must become: the record's pixel array untouched,
// bottom row first, and the palette as the colour table of 8-bit images.
ByteVector expected_bmp(const GraphicsImage& image) {
  BmpFile file;
  file.width = image.width;
  file.height = image.height;
  file.bit_count = static_cast<std::uint16_t>(bytes_per_pixel_for(image.pixel_type) * 8);
  file.pixels = image.pixels;
  if (image.pixel_type == 2) file.colour_table = image.palette;
  return bmp_file(file);
}

// What the converter made of a record, and the file its image becomes when it
// is written as extraction writes it.
struct Converted {
  ImageConversion::Result result = ImageConversion::Result::declined;
  OutputName name;
  MemoryOutput written;
};

Converted convert(Bytes record, ImageFileType images = ImageFileType::bmp) {
  ImageConversion conversion = convert_graphics(record, OutputName("dir/pic"), images);
  Converted made;
  made.result = conversion.result;
  made.name = conversion.name;
  if (conversion.image) write_image(made.written, *conversion.image, conversion.name);
  return made;
}

GraphicsImage picture(std::uint16_t width, std::uint16_t height, std::uint8_t pixel_type,
                      std::uint8_t compression) {
  return picture_image(width, height, pixel_type, compression, compression);
}

struct KindCase {
  const char* name;
  std::uint16_t width;
  std::uint16_t height;
  std::uint8_t pixel_type;
  std::uint8_t compression;
};

void PrintTo(const KindCase& row, std::ostream* out) {
  *out << row.name;
}

class GraphicsKinds : public testing::TestWithParam<KindCase> {};

TEST_P(GraphicsKinds, ConvertToTheExactBmp) {
  const KindCase& c = GetParam();
  const GraphicsImage image = picture(c.width, c.height, c.pixel_type, c.compression);
  ByteVector record = graphics_record(image);
  record.resize(record.size() + 7, 0xCC);  // whatever follows the record is not read
  Converted made = convert(record);
  ASSERT_EQ(made.result, ImageConversion::Result::converted);
  ASSERT_EQ(made.written.order, std::vector<std::string>{"dir/pic.bmp"});
  EXPECT_EQ(made.written.files["dir/pic.bmp"], expected_bmp(image));
}

// With --png the image is a PNG file named alike, no larger than the room an
// image set's members are checked for (the most a PNG of pixels that do not
// compress takes); an image without pixels has no PNG form and is declined.
TEST_P(GraphicsKinds, ConvertToAPngOfTheSizeTheRoomCheckCounts) {
  const KindCase& c = GetParam();
  const ByteVector record =
      graphics_record(picture(c.width, c.height, c.pixel_type, c.compression));
  Converted made = convert(record, ImageFileType::png);
  if (c.width == 0 || c.height == 0) {
    EXPECT_EQ(made.result, ImageConversion::Result::declined);
    EXPECT_TRUE(made.written.order.empty());
    return;
  }
  ASSERT_EQ(made.result, ImageConversion::Result::converted);
  ASSERT_EQ(made.written.order, std::vector<std::string>{"dir/pic.png"});
  const std::uint64_t counted =
      graphics_output_bytes(*parse_graphics_header(record), ImageFileType::png);
  EXPECT_LE(made.written.files["dir/pic.png"].size(), counted);
}

// Pixel types: 0 is 32-bit, 1 is 24-bit, 2 is 8-bit with a palette;
// compression: 0 stored, 1 run-length planes, 2 back-reference planes.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, GraphicsKinds,
    testing::Values(
        KindCase{"Stored24Bit", 5, 2, 1, 0}, KindCase{"Stored8BitWithPalette", 3, 2, 2, 0},
        KindCase{"Stored32Bit", 7, 3, 0, 0}, KindCase{"RunLength32Bit", 13, 9, 0, 1},
        KindCase{"RunLength24Bit", 13, 9, 1, 1}, KindCase{"RunLength8Bit", 13, 9, 2, 1},
        KindCase{"BackReference32Bit", 13, 9, 0, 2}, KindCase{"BackReference24Bit", 13, 9, 1, 2},
        KindCase{"BackReference8Bit", 13, 9, 2, 2}, KindCase{"ZeroWidthStored", 0, 4, 1, 0},
        KindCase{"ZeroHeight8BitStored", 4, 0, 2, 0},
        KindCase{"NoPixels8BitBackReference", 0, 0, 2, 2},
        KindCase{"WideBackReference24Bit", 300, 40, 1, 2}),
    [](const testing::TestParamInfo<KindCase>& row) { return std::string(row.param.name); });

struct NameCase {
  const char* label;
  std::uint16_t offset_x;
  std::uint16_t offset_y;
  const char* suffix;  // what the converter adds to the prefix it was given
};

void PrintTo(const NameCase& row, std::ostream* out) {
  *out << row.label;
}

class GraphicsNames : public testing::TestWithParam<NameCase> {};

// The prefix is handed over as given and the addition apart from it: a skip
// line names the addition alone ("ARCHIVE: entry N as +x0y5.bmp").
TEST_P(GraphicsNames, CarryTheOffsetOnlyWhenThereIsOne) {
  GraphicsImage image = picture(2, 2, 1, 0);
  image.offset_x = GetParam().offset_x;
  image.offset_y = GetParam().offset_y;
  Converted made = convert(graphics_record(image));
  ASSERT_EQ(made.result, ImageConversion::Result::converted);
  EXPECT_EQ(made.name.prefix, "dir/pic");
  EXPECT_EQ(made.name.suffix, GetParam().suffix);
  EXPECT_EQ(made.written.order,
            std::vector<std::string>{"dir/pic" + std::string(GetParam().suffix)});
}

INSTANTIATE_TEST_SUITE_P(Offsets, GraphicsNames,
                         testing::Values(NameCase{"NoOffset", 0, 0, ".bmp"},
                                         NameCase{"OnlyY", 0, 5, "+x0y5.bmp"},
                                         NameCase{"LargestX", 65535, 0, "+x65535y0.bmp"},
                                         NameCase{"BothOffsets", 16, 32, "+x16y32.bmp"}),
                         [](const testing::TestParamInfo<NameCase>& row) {
                           return std::string(row.param.label);
                         });

TEST(GraphicsConverter, FewerCodedSamplesLeaveZeros) {
  // One run of 2 for a 2x1 32-bit image: plane 0 gets both samples, the
  // other planes code nothing.
  ByteVector body = rle_plane(rle_run(2, 0x77));
  for (int plane = 1; plane < 4; ++plane) {
    ByteVector empty = rle_plane({});
    body.insert(body.end(), empty.begin(), empty.end());
  }
  Converted made = convert(graphics_record_raw(2, 1, 0, 1, body));
  ASSERT_EQ(made.result, ImageConversion::Result::converted);
  const ByteVector& bmp = made.written.files["dir/pic.bmp"];
  EXPECT_EQ(ByteVector(bmp.begin() + 54, bmp.end()), (ByteVector{0x77, 0, 0, 0, 0x77, 0, 0, 0}));
}

struct DeclineCase {
  const char* name;
  ByteVector record;
};

void PrintTo(const DeclineCase& row, std::ostream* out) {
  *out << row.name;
}

class GraphicsDeclines : public testing::TestWithParam<DeclineCase> {};

TEST_P(GraphicsDeclines, MakeNoImage) {
  const ImageConversion conversion = convert_graphics(GetParam().record, OutputName("p"));
  EXPECT_EQ(conversion.result, ImageConversion::Result::declined);
  EXPECT_FALSE(conversion.image.has_value());
}

ByteVector truncated(ByteVector record, std::size_t drop) {
  record.resize(record.size() - drop);
  return record;
}

std::vector<DeclineCase> decline_cases() {
  const ByteVector palette_image = graphics_record(picture(3, 2, 2, 0));
  const ByteVector coded = graphics_record(picture(9, 4, 1, 1));
  ByteVector almost_magic = graphics_record(picture(1, 1, 1, 0));
  almost_magic[11] = 'S';
  return {
      {"Empty", {}},
      {"ShorterThanMagic", bytes_of("BSS-Gr")},
      {"MagicWithoutWholeHeader", truncated(graphics_record(picture(0, 0, 1, 0)), 1)},
      {"TwelfthByteDiffers", almost_magic},
      {"CompositionRecord", bytes_of("BSS-Composition and more than sixty-four bytes of anything "
                                     "else that follows it")},
      {"PixelTypeThree", graphics_record_raw(1, 1, 3, 0, ByteVector(64, 0))},
      {"CompressionThree", graphics_record_raw(1, 1, 1, 3, ByteVector(64, 0))},
      {"StoredPixelsShort", truncated(graphics_record(picture(5, 2, 1, 0)), 1)},
      {"PaletteShort", truncated(palette_image, 1)},
      {"PlanesShort", truncated(coded, 1)},
      {"EightBitWidthZeroWithoutPalette", graphics_record_raw(0, 3, 2, 0, ByteVector(1023, 0))},
      {"ArrayOver32Bits", graphics_record_raw(65535, 65535, 0, 1, ByteVector(20, 0))},
  };
}

INSTANTIATE_TEST_SUITE_P(Records, GraphicsDeclines, testing::ValuesIn(decline_cases()),
                         [](const testing::TestParamInfo<DeclineCase>& row) {
                           return std::string(row.param.name);
                         });

// What a record that describes a huge image costs. Stored pixels that are not
// in the record are declined before anything is allocated for them.
TEST(GraphicsConverterCost, MissingStoredPixelsAreDeclinedBeforeAnyAllocation) {
  if (!testing_support::AllocationTally::available()) GTEST_SKIP() << "no tally of the heap here";
  // 32767 x 32767 pixels of 4 bytes: just under the 4 GiB a BMP file may hold.
  for (const int pixel_type : {0, 1, 2}) {
    SCOPED_TRACE("pixel type " + std::to_string(pixel_type));
    const ByteVector record = graphics_record_raw(
        32767, 32767, static_cast<std::uint8_t>(pixel_type), 0, ByteVector(64, 7));
    const OutputName base("p");
    testing_support::AllocationTally tally;
    const ImageConversion conversion = convert_graphics(record, base);
    const std::uint64_t allocated = tally.bytes();
    EXPECT_EQ(conversion.result, ImageConversion::Result::declined);
    EXPECT_EQ(allocated, 0u);
  }
}

// Coded planes are decoded into a zeroed array of the image's size, whose
// pages cost memory only where the planes reach: planes that end at once
// leave a 256 MiB image without its memory. Measured on the real program,
// whose peak resident memory would pass 256 MiB if the array were cleared.
TEST(GraphicsConverterCost, CodedPlanesThatEndAtOnceCostNoClearingPass) {
  if (testing_support::kThreadSanitizerBuild) {
    GTEST_SKIP() << "ThreadSanitizer's shadow memory counts as resident";
  }
  const ByteVector ends_at_once = graphics_record_raw(8192, 8192, 0, 1, {0x10, 0, 0, 0, 1, 2, 3});
  std::vector<testkit::ArchiveItem> items;
  for (int i = 0; i < 4; ++i) {
    items.push_back(testkit::file("b" + std::to_string(i), ends_at_once));
  }
  testing_support::TempDir dir;
  dir.write("in.qvx", testkit::build_archive(items));
  std::filesystem::create_directory(dir.path() / "out");

  const auto result = testing_support::run_quarvel({dir.str() + "/in.qvx"}, dir.str() + "/out");

  EXPECT_EQ(result.status, 0) << result.errors;
  // Declined planes: the record is written as it is stored.
  EXPECT_EQ(dir.read("out/b3"), ends_at_once);
  EXPECT_LT(testing_support::peak_above_start_kib(result, QUARVEL_BINARY), 96L << 10);
}

}  // namespace
}  // namespace quarvel
