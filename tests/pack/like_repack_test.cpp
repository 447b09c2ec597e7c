// quarvel-pack --like with edited images, through the real programs: extract
// an archive, save its images again as editors save them, repack, extract
// again, and look at the pixels. And the packer's memory: what it holds
// whole, and what it says when memory will not hold it.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_status.h"
#include "codecs/picture/bmp_picture_reader.h"
#include "extract/extraction_driver.h"
#include "tests/support_lib/in_process_pack.h"
#include "tests/support_lib/run_program.h"
#include "tests/support_lib/sanitizer_build.h"
#include "tests/support_lib/temp_dir.h"
#include "tools/testkit/archive_builder.h"
#include "tools/testkit/bmp_file.h"
#include "tools/testkit/engine_image_builder.h"
#include "tools/testkit/memory_file_system.h"

namespace quarvel {
namespace {

using testing_support::ProgramResult;
using testing_support::read_file;
using testing_support::run_program;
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
  std::error_code refused;
  fs::resize_file(huge, std::uintmax_t{2} << 30, refused);  // sparse where the file system allows
  if (refused) {
    // Seen under 32-bit Wine while the disk had filled up ("File too large").
    GTEST_SKIP() << "the file system would not hold a 2 GiB file here: " << refused.message();
  }
  const ProgramResult packed = round.repack();
  EXPECT_EQ(packed.status, testing_support::kExitFailure);
  EXPECT_EQ(packed.errors, testing_support::as_shown(
                               round.path("tree/pic.bmp") +
                               ": 2147483648 bytes, more than its headers describe: save it again "
                               "as PNG or as an uncompressed BMP, refused\n"));
  EXPECT_FALSE(fs::exists(round.dir.path() / "out.qvx"));
  if (packed.peak_resident_kib > 0) {
    EXPECT_LT(testing_support::peak_above_start_kib(packed, QUARVEL_PACK_BINARY), 256 * 1024);
  }
}

// A picture wider than any record is refused from its headers, with the
// limit it passes.
TEST(LikeRepack, RefusesAPictureLargerThanARecord) {
  Round round;
  round.archive({file("pic.dat", graphics_record(picture_image(4, 3, 1, 0, 1)))});
  round.dir.write("tree/pic.bmp", bmp_file(70000, 1, 24, {}));
  const ProgramResult packed = round.repack();
  EXPECT_EQ(packed.status, testing_support::kExitFailure);
  EXPECT_EQ(packed.errors, testing_support::as_shown(
                               round.path("tree/pic.bmp") +
                               ": too large (70000 x 1 pixels, at most 65535 x 65535): make it at "
                               "most 65535 x 65535 pixels, refused\n"));
  EXPECT_FALSE(fs::exists(round.dir.path() / "out.qvx"));
}

// Writes `bytes` into the file at `path` at `offset`, leaving the rest of it
// as it is: what lies between its end and `offset` becomes a hole.
void overwrite(const fs::path& path, std::uint64_t offset, const ByteVector& bytes) {
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(offset));
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// An archive at `path` whose one entry `name` is `size` bytes, a hole of a
// sparse file but for `head` at its start, laid out as the packer lays out
// archives: header, data, table, names.
void write_large_entry_archive(const fs::path& path, std::string_view name, std::uint32_t size,
                               const ByteVector& head = {}) {
  const std::uint32_t table_at = 16 + size;
  {
    std::ofstream out(path, std::ios::binary);
    const ByteVector header = ByteWriter().zeros(10).u16(1).u32(table_at).take();
    out.write(reinterpret_cast<const char*>(header.data()),
              static_cast<std::streamsize>(header.size()));
  }
  overwrite(path, 16, head);
  overwrite(path, table_at,
            ByteWriter().u32(0).u32(16).u32(size).bytes(bytes_of(name)).zeros(1).take());
}

// Runs quarvel-pack with its address space limited to about 290 MiB, as on a
// machine with little memory: an allocation of 400 MB then fails.
ProgramResult run_pack_with_memory_limit(const std::vector<std::string>& arguments,
                                         const std::string& directory) {
  std::vector<std::string> shell = {"-c", "ulimit -v 300000 && exec \"$0\" \"$@\"",
                                    QUARVEL_PACK_BINARY};
  shell.insert(shell.end(), arguments.begin(), arguments.end());
  return run_program("/bin/sh", shell, directory);
}

// The most the packer may hold for an entry it copies a piece at a time: its
// pieces and its own code (some 5 MiB), with room for what the sanitizers add
// (some 21 MiB in all under AddressSanitizer).
constexpr long kFewMegabytesKib =
    (testing_support::kAddressSanitizerBuild || testing_support::kThreadSanitizerBuild ? 64 : 16) *
    1024;

constexpr std::uint32_t kLargerThanTheLimit = 400'000'000;

struct MemoryLimitCase {
  const char* name;
  // Files below the test directory; returns the command line's arguments
  // after "quarvel-pack".
  std::function<std::vector<std::string>(const TempDir&)> setup;
  std::string errors;  // "{dir}" stands for the test directory
  int status;
  ByteVector output;  // out.qvx when the run succeeds
};

void PrintTo(const MemoryLimitCase& c, std::ostream* out) {
  *out << c.name;
}

class PackUnderAMemoryLimit : public testing::TestWithParam<MemoryLimitCase> {
 protected:
  void SetUp() override {
    if (const char* why = testing_support::address_limit_unavailable()) GTEST_SKIP() << why;
  }
};

// Only images are held whole: a raw entry larger than memory is compared and
// replaced a piece at a time, and what memory cannot hold ends the run with
// one line, never with the crash status.
TEST_P(PackUnderAMemoryLimit, HoldsOnlyImagesWholeAndSaysWhatMemoryCannotHold) {
  const MemoryLimitCase& c = GetParam();
  TempDir dir;
  fs::create_directories(dir.path() / "tree");
  const ProgramResult packed = run_pack_with_memory_limit(c.setup(dir), dir.str());
  std::string errors = c.errors;
  for (std::size_t at; (at = errors.find("{dir}")) != std::string::npos;) {
    errors.replace(at, 5, dir.str());
  }
  EXPECT_EQ(packed.errors, testing_support::as_shown(errors));
  EXPECT_EQ(packed.status, c.status);
  if (c.status == 0) {
    EXPECT_EQ(dir.read("out.qvx"), c.output);
  } else {
    EXPECT_FALSE(fs::exists(dir.path() / "out.qvx"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackUnderAMemoryLimit,
    testing::Values(
        MemoryLimitCase{"RawEntryEdited",
                        [](const TempDir& dir) -> std::vector<std::string> {
                          write_large_entry_archive(dir.path() / "a.qvx", "big.bin",
                                                    kLargerThanTheLimit);
                          dir.write("tree/big.bin", bytes_of("edited"));
                          return {"--like", "a.qvx", "tree", "out.qvx"};
                        },
                        "", 0, build_archive({file("big.bin", bytes_of("edited"))})},
        // 10000 x 10000 stored pixels of 4 bytes, and an edit of the image.
        MemoryLimitCase{"ImageEntry",
                        [](const TempDir& dir) -> std::vector<std::string> {
                          write_large_entry_archive(dir.path() / "a.qvx", "pic.dat",
                                                    64 + kLargerThanTheLimit,
                                                    graphics_record_raw(10000, 10000, 0, 0, {}));
                          dir.write("tree/pic.bmp", bmp_file(1, 1, 24, ByteVector(4, 0)));
                          return {"--like", "a.qvx", "tree", "out.qvx"};
                        },
                        "tree/pic.dat: not enough memory to hold the entry\n",
                        testing_support::kExitFailure,
                        {}},
        // A record of a few bytes whose pixels take 400 MB, and an edit of
        // the image: the edit cannot be told from a file the archive lacks
        // without them, so the run stops rather than leave it out.
        MemoryLimitCase{"ImageWhosePixelsDoNotFit",
                        [](const TempDir& dir) -> std::vector<std::string> {
                          dir.write("a.qvx",
                                    build_archive(
                                        {file("pic.dat", graphics_record_raw(10000, 10000, 0, 1,
                                                                             ByteVector(16, 0)))}));
                          dir.write("tree/pic.bmp", bmp_file(1, 1, 24, ByteVector(4, 0)));
                          return {"--like", "a.qvx", "tree", "out.qvx"};
                        },
                        "tree/pic.bmp: not enough memory to hold the image\n",
                        testing_support::kExitFailure,
                        {}},
        // A picture its headers say is 10000 x 10000 pixels of 4 bytes, and
        // as long as they say.
        MemoryLimitCase{"TreePicture",
                        [](const TempDir& dir) -> std::vector<std::string> {
                          dir.write("tree/pic.bmp", bmp_file(10000, 10000, 32, {}));
                          fs::resize_file(dir.path() / "tree" / "pic.bmp",
                                          54 + kLargerThanTheLimit);
                          return {"--images", "tree", "out.qvx"};
                        },
                        "tree/pic.bmp: not enough memory to read and convert the picture, "
                        "refused\n",
                        testing_support::kExitFailure,
                        {}}),
    [](const testing::TestParamInfo<MemoryLimitCase>& row) { return std::string(row.param.name); });

struct LargeEntryEdit {
  const char* name;
  bool edited;  // the tree's file differs from the entry in its first byte
};

void PrintTo(const LargeEntryEdit& edit, std::ostream* out) {
  *out << edit.name;
}

// Where 1.5 GiB of sparse files cost a second: a file system in memory
// (tmpfs), which reads holes without caching them and writes without a
// disk; Wine reaches Linux's as a folder of drive Z:. On a disk the run
// takes from 5 to 15 seconds, most of them writing the new archive.
std::optional<fs::path> memory_file_system_with_room() {
#if defined(_WIN32)
  if (!testing_support::running_under_wine()) return std::nullopt;
  const fs::path shared_memory = "Z:\\dev\\shm";
#else
  const fs::path shared_memory = "/dev/shm";
#endif
  std::error_code error;
  const fs::space_info space = fs::space(shared_memory, error);
  if (error || !fs::is_directory(shared_memory, error) ||
      space.available < (std::uintmax_t{4} << 30)) {
    return std::nullopt;
  }
  return shared_memory;
}

class LargeRawEntry : public testing::TestWithParam<LargeEntryEdit> {};

// A 1.5 GiB raw entry, in the tree as extraction writes it or edited, costs
// the packer a few megabytes: it is compared with its file, copied and
// replaced a piece at a time. Both files are holes of sparse files.
TEST_P(LargeRawEntry, CostsAFewMegabytesUnchangedOrEdited) {
  if (const char* threads = std::getenv("QUARVEL_THREADS");
      threads && std::string(threads) == "1") {
    GTEST_SKIP() << "the packer runs on one thread whatever the setting: the other run covers it";
  }
  if (testing_support::kThreadSanitizerBuild) {
    GTEST_SKIP() << "the packer starts no thread for ThreadSanitizer to watch, and the 1.5 GiB "
                    "it compares cost seconds under it";
  }
  const std::optional<fs::path> parent = memory_file_system_with_room();
  if (!parent) {
    GTEST_SKIP() << "no file system in memory with 4 GiB free (/dev/shm; none on Windows): "
                    "writing the 1.5 GiB archive to a disk would take many seconds";
  }
  constexpr std::uint32_t kLarge = std::uint32_t{3} << 29;
  TempDir dir(*parent);
  const fs::path archive = dir.path() / "a.qvx";
  write_large_entry_archive(archive, "big.bin", kLarge);
  fs::create_directories(dir.path() / "tree");
  const fs::path edit = dir.path() / "tree" / "big.bin";
  { std::ofstream create(edit, std::ios::binary); }
  fs::resize_file(edit, kLarge);
  if (GetParam().edited) overwrite(edit, 0, bytes_of("x"));

  const ProgramResult packed =
      run_quarvel_pack({"-v", "--like", "a.qvx", "tree", "out.qvx"}, dir.str());

  EXPECT_EQ(packed.status, 0) << packed.errors;
  EXPECT_EQ(packed.errors, "");
  EXPECT_EQ(packed.output,
            testing_support::as_shown(GetParam().edited ? "replaced tree/big.bin\n" : ""));
  const fs::path out = dir.path() / "out.qvx";
  ASSERT_EQ(fs::file_size(out), fs::file_size(archive));
  {
    std::ifstream written(out, std::ios::binary);
    written.seekg(16);
    EXPECT_EQ(written.get(), GetParam().edited ? 'x' : 0);
  }
  fs::remove(out);
  EXPECT_LT(testing_support::peak_above_start_kib(packed, QUARVEL_PACK_BINARY), kFewMegabytesKib)
      << "KiB at the peak";
}

INSTANTIATE_TEST_SUITE_P(Edits, LargeRawEntry,
                         testing::Values(LargeEntryEdit{"Unchanged", false},
                                         LargeEntryEdit{"Edited", true}),
                         [](const testing::TestParamInfo<LargeEntryEdit>& row) {
                           return std::string(row.param.name);
                         });

// A picture at a path its record would not be extracted at (the record
// "x.y" lands at x.bmp) is stored as it is, a piece at a time: the packer
// never reads it whole to find it cannot use it.
TEST(TreePack, StoresAPictureItCannotNameWithoutReadingIt) {
  constexpr std::uint32_t kPixelBytes = 4096 * 4096 * 4;
  TempDir dir;
  fs::create_directories(dir.path() / "tree");
  dir.write("tree/x.y.bmp", bmp_file(4096, 4096, 32, {}));
  fs::resize_file(dir.path() / "tree" / "x.y.bmp", 54 + kPixelBytes);

  const ProgramResult packed = run_quarvel_pack({"--images", "tree", "out.qvx"}, dir.str());

  EXPECT_EQ(packed.errors, "");
  EXPECT_EQ(packed.status, 0);
  const ProgramResult listed = testing_support::run_quarvel_list({"out.qvx"}, dir.str());
  EXPECT_EQ(listed.output,
            testing_support::as_shown("x.y.bmp\t" + std::to_string(54 + kPixelBytes) + "\traw\n"));
  EXPECT_LT(testing_support::peak_above_start_kib(packed, QUARVEL_PACK_BINARY), kFewMegabytesKib)
      << "KiB at the peak";
}

// The whole round trip in memory: extract, repack the untouched tree like
// the original (which lies inside it), and the original comes back, its
// image record and its table order included.
TEST(LikeRepackTest, UntouchedTreeRepacksIntoTheOriginalInMemory) {
  MemoryFileSystem files;
  files.set_free_space(std::uint64_t{64} << 20);
  const ByteVector original =
      build_archive({file("zeta", bytes_of("last by name, first in the table")), push("pics"),
                     file("logo.dat", graphics_record(translucent_image(5, 3))), pop(),
                     file("alpha", ByteVector(5000, 'a'))});
  ASSERT_TRUE(files.add_file("game.qvx", original));
  testing::internal::CaptureStderr();
  const int extracted = run_extraction(files, "game.qvx");
  const std::string extraction_errors = testing::internal::GetCapturedStderr();
  ASSERT_EQ(extracted, kStatusSuccess) << extraction_errors;

  const auto run = testing_support::pack_in_process(files, {"--like", "game.qvx", ".", "new.qvx"});

  EXPECT_EQ(run.status, kStatusSuccess) << run.errors;
  EXPECT_EQ(run.errors,
            testing_support::as_shown("./game.qvx: is the original archive, left out\n"));
  ASSERT_NE(files.find_file("new.qvx"), nullptr);
  EXPECT_EQ(*files.find_file("new.qvx"), original);
  EXPECT_EQ(files.open_handle_count(), 0u);
}

}  // namespace
}  // namespace quarvel
