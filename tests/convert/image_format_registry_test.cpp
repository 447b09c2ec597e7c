/*
 * Checks the table that maps an image format to its writer function, and `write_image`, which
 * derives the format from the output name's extension and then calls the writer or stops the run.
 * The table outlives a single test, so tests that change it do so under a `ScopedRegistration`
 * that undoes the change. Some tests file `record_write` in place of a real writer and inspect the
 * arguments in `last_write`, which they reset first. Others let the real writers run in a
 * temporary directory and compare the bytes of the files or the error message.
 */
#include "convert/image_format_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "base/run_status.h"
#include "codecs/picture/png_encoder.h"
#include "convert/bmp_writer.h"
#include "host/host.h"
#include "programs/bmpcopy/user_output_files.h"
#include "tests/support_lib/run_program.h"
#include "tests/support_lib/temp_dir.h"
#include "tools/testkit/bmp_file.h"

namespace quarvel {
namespace {

using testing_support::TempDir;
using testkit::ByteVector;

// Files a function for one test and puts back what was there before.
template <typename Function>
class ScopedRegistration {
 public:
  ScopedRegistration(std::map<std::string, Function, std::less<>>& table, std::string format,
                     Function function)
      : table_(table), format_(std::move(format)) {
    // Looked up before the assignment below, because `operator[]` would create the entry and hide
    // that there was none.
    auto found = table_.find(format_);
    if (found != table_.end()) previous_ = found->second;
    table_[format_] = function;
  }
  // Also runs when a failed `ASSERT_` leaves the test early, so later tests still find the table
  // as it was.
  ~ScopedRegistration() {
    if (previous_) {
      table_[format_] = *previous_;
    } else {
      table_.erase(format_);
    }
  }
  // A copy would restore the entry a second time, perhaps over a newer registration.
  ScopedRegistration(const ScopedRegistration&) = delete;
  ScopedRegistration& operator=(const ScopedRegistration&) = delete;

 private:
  std::map<std::string, Function, std::less<>>& table_;
  std::string format_;
  // Empty means the format had no entry, so the destructor erases it; an entry that held a null
  // function is still a value and is put back.
  std::optional<Function> previous_;
};

// What the last call of `record_write` was given.
struct WriteCall {
  int calls = 0;
  std::string name;
  // Borrowed from the image under test: compared as an address, and valid only while that image
  // lives.
  const std::uint8_t* pixels = nullptr;
  std::size_t length = 0;
  std::uint32_t width = 0, height = 0, bytes_per_pixel = 0, palette_count = 0;
  const std::uint32_t* palette = nullptr;
};
// `record_write` is a free function without state of its own, so it reports through this global.
WriteCall last_write;

// Ignores the output files and opens nothing, so tests that use it can pass relative names without
// leaving files behind.
void record_write(OutputFiles&, const OutputName& name, Bytes pixels, std::uint32_t width,
                  std::uint32_t height, std::uint32_t bytes_per_pixel, std::uint32_t palette_count,
                  const std::uint32_t* palette) {
  // The right side is built completely before the assignment, so the count carries on from the old
  // value while the other fields are replaced.
  last_write = {last_write.calls + 1, name.joined(), pixels.data(), pixels.size(), width, height,
                bytes_per_pixel,      palette_count, palette};
}

// BMP files are always written; the PNG writer files itself at start-up in
// the programs (and tests) that link it. Each name gets its own format.
TEST(ImageFormatRegistryTest, StartUpFiledTheBmpAndPngWriters) {
  TempDir dir;
  UserOutputFiles output(host::file_system());
  std::optional<ImageBuffer> image = ImageBuffer::create(2, 2, 3);
  ASSERT_TRUE(image);
  write_image(output, *image, dir.str() + "/x.png");
  write_image(output, *image, dir.str() + "/x.bmp");
  // The first bytes of each file (a shorter file gets zeros).
  ByteVector png = dir.read("x.png");
  ByteVector bmp = dir.read("x.bmp");
  png.resize(8);
  bmp.resize(2);
  // The opening signatures are enough to tell which writer made each file; the rest is not
  // compared here.
  EXPECT_EQ(png, (ByteVector{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
  EXPECT_EQ(bmp, (ByteVector{'B', 'M'}));
}

TEST(ImageFormatRegistryTest, LaterRegistrationReplacesEarlier) {
  // `register_writer` is not undone by itself; this guard restores the entry found at the start,
  // whatever is filed in between.
  ScopedRegistration<ImageWriter> keep_writer(image_format_registry().writers, "bitmap",
                                              &write_bmp);
  EXPECT_TRUE(register_writer("bitmap", record_write));
  std::optional<ImageBuffer> image = ImageBuffer::create(1, 1, 3);
  ASSERT_TRUE(image);
  UserOutputFiles output(host::file_system());
  last_write = {};
  write_image(output, *image, "x.bmp");
  EXPECT_EQ(last_write.calls, 1) << "the writer filed last wrote the file";
  EXPECT_EQ(find_writer("Bitmap"), nullptr) << "format names compare byte for byte";
}

struct NameCase {
  // Becomes part of the test's name, so it must be unique within its suite and hold only letters,
  // digits and underscores.
  const char* label;
  const char* name;
  const char* format;
};

// GoogleTest finds this by argument type; without it a failing row would be printed as raw bytes.
void PrintTo(const NameCase& row, std::ostream* out) {
  *out << row.name;
}

class ImageFormatForNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(ImageFormatForNameTest, ComesFromTheLastComponentsExtension) {
  EXPECT_EQ(image_format_for_name(GetParam().name), GetParam().format) << GetParam().name;
}

// Only the text after the last dot of the last component counts, in any case: "a.png.bmp" gives
// "bmp" and so "bitmap". In "dir.bmp/file" the last component is "file", which has no dot, so the
// result is "unknown"; a backslash separates components just as a slash does.
INSTANTIATE_TEST_SUITE_P(
    Names, ImageFormatForNameTest,
    testing::Values(
        NameCase{"Lowercase", "pic.bmp", "bitmap"}, NameCase{"Uppercase", "pic.BMP", "bitmap"},
        NameCase{"MixedCase", "pic.Bmp", "bitmap"}, NameCase{"OnlyExtension", ".bmp", "bitmap"},
        NameCase{"OnlyExtensionInDirectory", "dir/.bmp", "bitmap"},
        NameCase{"LastExtensionCounts", "a.png.bmp", "bitmap"},
        NameCase{"ConverterOutputName", "menu/icons+001+x3y4.bmp", "bitmap"},
        NameCase{"PngAfterBmp", "a.bmp.png", "png"}, NameCase{"UppercasePng", "pic.PNG", "png"},
        NameCase{"LongerExtension", "pic.bmpx", "unknown"},
        NameCase{"ShorterExtension", "pic.bm", "unknown"},
        NameCase{"EmptyExtension", "pic.", "unknown"}, NameCase{"NoExtension", "pic", "unknown"},
        NameCase{"ExtensionOfDirectory", "dir.bmp/file", "unknown"},
        NameCase{"ExtensionBeforeBackslash", "dir.bmp\\file", "unknown"},
        NameCase{"EmptyName", "", "unknown"}),
    [](const testing::TestParamInfo<NameCase>& row) { return std::string(row.param.label); });

TEST(WriteImageTest, HandsTheBufferToTheWriterUntouched) {
  ScopedRegistration<ImageWriter> replace(image_format_registry().writers, "bitmap", record_write);
  std::optional<ImageBuffer> image = ImageBuffer::create(3, 2, 1);
  ASSERT_TRUE(image);
  // Differs from the width, height, pixel size and length, so that swapped arguments would show.
  image->palette_count = 7;
  UserOutputFiles output(host::file_system());
  last_write = {};

  write_image(output, *image, "Out/Pic.BMP");
  EXPECT_EQ(last_write.calls, 1);
  EXPECT_EQ(last_write.name, "Out/Pic.BMP");
  // Equal addresses prove that the writer gets the image's own buffer, not a copy.
  EXPECT_EQ(last_write.pixels, image->pixels.get());
  // Rows are padded to 4 bytes: 3 pixels of 1 byte take 4, and two rows take 8.
  EXPECT_EQ(last_write.length, 8u);
  EXPECT_EQ(last_write.width, 3u);
  EXPECT_EQ(last_write.height, 2u);
  EXPECT_EQ(last_write.bytes_per_pixel, 1u);
  EXPECT_EQ(last_write.palette_count, 7u);
  EXPECT_EQ(last_write.palette, image->palette.data());
}

TEST(WriteImageTest, PngNamesGoToThePngWriter) {
  ScopedRegistration<ImageWriter> replace(image_format_registry().writers, "png", record_write);
  std::optional<ImageBuffer> image = ImageBuffer::create(1, 1, 4);
  ASSERT_TRUE(image);
  UserOutputFiles output(host::file_system());
  last_write = {};
  write_image(output, *image, "a.bmp.PNG");
  EXPECT_EQ(last_write.calls, 1);
  EXPECT_EQ(last_write.name, "a.bmp.PNG");
}

class WriteImageFiles : public testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.str() + "/" + name; }

  // Declared before `output_`, so it is destroyed after it and the directory outlasts the object
  // that writes there.
  TempDir dir_;
  UserOutputFiles output_{host::file_system()};
};

TEST_F(WriteImageFiles, IndexedImageWithoutPaletteGetsAnAllZeroTable) {
  std::optional<ImageBuffer> image = ImageBuffer::create(3, 2, 1);
  ASSERT_TRUE(image);
  // Fills the padding too (bytes 3 and 7), which the file is expected to carry unchanged.
  for (std::uint32_t i = 0; i < image->length; ++i) image->pixels[i] = static_cast<std::uint8_t>(i);
  write_image(output_, *image, path("pic.Bmp"));

  testkit::BmpFile expected;
  expected.width = 3;
  expected.height = 2;
  expected.bit_count = 8;
  // 256 entries of 4 bytes. The image's palette is passed on even when nobody set it, so its zeros
  // are stored.
  expected.colour_table.assign(1024, 0);  // not the writer's grey ramp
  expected.pixels = {0, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(dir_.read("pic.Bmp"), testkit::bmp_file(expected));
}

TEST_F(WriteImageFiles, TrueColourImageHasNoTable) {
  std::optional<ImageBuffer> image = ImageBuffer::create(2, 1, 3);
  ASSERT_TRUE(image);
  image->pixels[0] = 0x10;
  image->pixels[5] = 0x20;
  // Must not reach the file: at 3 bytes a pixel the palette is left out.
  image->palette[0] = 0xFFFFFFFF;
  write_image(output_, *image, path(".bmp"));

  testkit::BmpFile expected;
  expected.width = 2;
  expected.height = 1;
  expected.bit_count = 24;
  // Two pixels make 6 bytes, padded to 8; the untouched bytes rely on a new buffer being zeroed.
  expected.pixels = {0x10, 0, 0, 0, 0, 0x20, 0, 0};
  EXPECT_EQ(dir_.read(".bmp"), testkit::bmp_file(expected));
}

TEST_F(WriteImageFiles, PaletteOfAnIndexedImageIsStored) {
  std::optional<ImageBuffer> image = ImageBuffer::create(1, 1, 1);
  ASSERT_TRUE(image);
  image->palette_count = 256;
  // The four bytes of an entry differ, so a wrong byte order would show. The last product wraps,
  // as unsigned arithmetic allows, to 0x02030400.
  for (std::uint32_t i = 0; i < 256; ++i) image->palette[i] = 0x01020304u * (i + 1);
  write_image(output_, *image, path("p.bmp"));

  ByteVector table;
  for (std::uint32_t i = 0; i < 256; ++i) {
    const std::uint32_t entry = 0x01020304u * (i + 1);
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (int b = 0; b < 4; ++b) table.push_back(static_cast<std::uint8_t>(entry >> (8 * b)));
  }
  testkit::BmpFile expected;
  expected.width = 1;
  expected.height = 1;
  expected.bit_count = 8;
  expected.colour_table = table;
  expected.pixels = {0, 0, 0, 0};
  EXPECT_EQ(dir_.read("p.bmp"), testkit::bmp_file(expected));
}

// Takes `WithParamInterface` because `TestWithParam` would bring in `testing::Test` a second time
// beside the fixture's.
class WriteImageRefusalTest : public WriteImageFiles,
                              public testing::WithParamInterface<NameCase> {};

TEST_P(WriteImageRefusalTest, NamesTheFormatAndOpensNothing) {
  std::optional<ImageBuffer> image = ImageBuffer::create(1, 1, 3);
  ASSERT_TRUE(image);
  const std::string name = path(GetParam().name);
  testing::internal::CaptureStderr();
  // Caught by hand rather than with `EXPECT_THROW`, so that the status it carries can be checked.
  try {
    write_image(output_, *image, name);
    ADD_FAILURE() << "the run went on";
  } catch (const RunStopped& stopped) {
    EXPECT_EQ(stopped.status, kStatusFailure);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            testing_support::as_shown(name + ": no image writer for filetype [" +
                                      GetParam().format + "]\n"));
  // The refusal comes before any output is made: for "dir.bmp/file" not even the directory
  // appears.
  EXPECT_EQ(dir_.listing(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Names, WriteImageRefusalTest,
    testing::Values(NameCase{"LongerExtension", "pic.bmpx", "unknown"},
                    NameCase{"TgaAfterPng", "pic.png.tga", "unknown"},
                    NameCase{"EmptyExtension", "pic.", "unknown"},
                    NameCase{"ExtensionOfDirectory", "dir.bmp/file", "unknown"}),
    [](const testing::TestParamInfo<NameCase>& row) { return std::string(row.param.label); });

// As in a program that does not link the PNG writer.
TEST_F(WriteImageFiles, PngWithoutItsWriterIsRefusedByFormat) {
  // The key stays in the table with a null function, which must be refused like a missing entry.
  // The message says "png", not "unknown", because the name alone decides the format.
  ScopedRegistration<ImageWriter> remove(image_format_registry().writers, "png", nullptr);
  std::optional<ImageBuffer> image = ImageBuffer::create(1, 1, 3);
  ASSERT_TRUE(image);
  const std::string name = path("a.bmp.png");
  testing::internal::CaptureStderr();
  EXPECT_THROW(write_image(output_, *image, name), RunStopped);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            testing_support::as_shown(name + ": no image writer for filetype [png]\n"));
  EXPECT_EQ(dir_.listing(), "");
}

// The name appears in the message as it was passed in, not rewritten as a drive path.
TEST(WriteImageTest, MessageNamesTheOutputAsGiven) {
  std::optional<ImageBuffer> image = ImageBuffer::create(1, 1, 3);
  ASSERT_TRUE(image);
  UserOutputFiles output(host::file_system());
  testing::internal::CaptureStderr();
  EXPECT_THROW(write_image(output, *image, "/cygdrive/c/out/pic.tga"), RunStopped);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            testing_support::as_shown(
                "/cygdrive/c/out/pic.tga: no image writer for filetype [unknown]\n"));
}

}  // namespace
}  // namespace quarvel
