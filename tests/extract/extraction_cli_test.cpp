// The whole binary, run as a user runs it: one row per behaviour, with the
// archive, the expected output tree, the expected messages and the status.
#include <gtest/gtest.h>

#include "programs/version.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "tests/support_lib/run_program.h"
#include "tests/support_lib/temp_dir.h"
#include "tools/testkit/archive_builder.h"
#include "tools/testkit/engine_image_builder.h"

namespace quarvel {
namespace {

using testing_support::kExitFailure;
using testing_support::run_quarvel;
using testing_support::TempDir;
using testing_support::utf8_string;
using namespace testkit;
using namespace std::literals;

// The limits of output paths as the skip lines state them: a Windows host
// counts UTF-16 units, and takes longer paths.
#if defined(_WIN32)
const std::string kPathLimit = "32767 UTF-16 units";
const std::string kNameLimit = "255 UTF-16 units";
#else
const std::string kPathLimit = "4095 bytes";
const std::string kNameLimit = "255 bytes";
#endif

ByteVector sixteen_bytes() {
  return bytes_of("0123456789abcdef");
}

// The smallest complete archive: a push marker "docs", a 16-byte file
// readme.txt and a pop marker, 87 bytes in all.
ByteVector docs_archive() {
  ByteWriter out;
  out.zeros(10).u16(3).u32(0x20).bytes(sixteen_bytes());
  out.u32(0).u32(0).u32(0);
  out.u32(6).u32(0x10).u32(16);
  out.u32(0x11).u32(0).u32(0);
  out.text(">docs").u8(0).text("readme.txt").u8(0).text("<").u8(0);
  return out.take();
}

struct CliCase {
  const char* name;
  ByteVector archive;
  std::string listing;  // expected tree, as TempDir::listing() prints it
  std::string errors;   // expected standard error; {archive} stands for the archive's path
  int status;
};

void PrintTo(const CliCase& c, std::ostream* os) {
  *os << c.name;
}

std::string replace_placeholder(std::string text, const std::string& archive) {
  const std::string placeholder = "{archive}";
  for (std::size_t at; (at = text.find(placeholder)) != std::string::npos;) {
    text.replace(at, placeholder.size(), archive);
  }
  return text;
}

class ExtractionCli : public testing::TestWithParam<CliCase> {};

TEST_P(ExtractionCli, ProducesTreeMessagesAndStatus) {
  const CliCase& c = GetParam();
  // Windows takes these trees, 4000 characters deep or more, whole; under
  // Wine every Windows file is a Linux file below the temporary folder,
  // whose name runs past Linux's 4095-byte limit for them.
#if defined(_WIN32)
  const std::string_view name = c.name;
  if (name == "DeepStackTooLong" || name == "ImageNameMadeLongerThanThePathLimitIsSkipped") {
    GTEST_SKIP() << "a path of 4096 characters is no path too long on Windows";
  }
  // Windows takes the name of 88 units, the Linux file system below Wine
  // not its 256 bytes.
  if (name == "NameOf256BytesAnd88Units" && testing_support::running_under_wine()) {
    GTEST_SKIP() << "under Wine every name is also a Linux name, of at most 255 bytes";
  }
#endif
  TempDir input;
  TempDir output;
  input.write("archive.qvx", c.archive);
  const std::string archive_path = (input.path() / "archive.qvx").string();

  auto result = run_quarvel({archive_path}, output.str());

  EXPECT_EQ(result.errors, testing_support::as_shown(replace_placeholder(c.errors, archive_path)));
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(output.listing(), c.listing);
  EXPECT_EQ(result.output, "");
}

ByteVector with_name_offset(ByteVector archive, std::size_t entry, std::uint32_t name_offset) {
  ByteWriter patched;
  patched.bytes(archive);
  const std::size_t table = load_u32(archive, 12).value();
  patched.patch_u32(table + entry * 12, name_offset);
  return patched.take();
}

// Twenty levels of 200 bytes fit; the twenty-first would make every path
// below it longer than 4095 bytes.
CliCase deep_stack_case() {
  const std::string level(200, 'd');
  std::vector<ArchiveItem> items;
  std::string listing;
  std::string prefix;
  for (int i = 0; i < 20; ++i) {
    items.push_back(push(level));
    prefix += level + "/";
    listing += prefix + "\n";
  }
  items.push_back(push(level));
  items.push_back(file("x", bytes_of("x")));
  items.push_back(pop());
  items.push_back(file("y", bytes_of("y")));
  listing += prefix + "y\n";
  return {"DeepStackTooLong", build_archive(items), listing,
          "{archive}: entry 21: output path longer than 4095 bytes, skipped\n", kExitFailure};
}

ByteVector small_image(std::uint8_t pixel_type = 1, std::uint8_t compression = 2) {
  GraphicsImage image;
  image.width = 5;
  image.height = 3;
  image.pixel_type = pixel_type;
  image.compression = compression;
  image.pixels = picture_pixels(5, 3, pixel_type, 1);
  if (pixel_type == 2) image.palette = colour_palette(2);
  return graphics_record(image);
}

ByteVector placed_image(std::uint16_t offset_x, std::uint16_t offset_y) {
  GraphicsImage image = picture_image(4, 2, 0, 1, 3);
  image.offset_x = offset_x;
  image.offset_y = offset_y;
  return graphics_record(image);
}

CliCase image_name_past_path_limit_case() {
  // 16 levels of 240 bytes (3856 with their separators) and a 239-byte name
  // fit exactly; the image's "+x1y2.bmp" in place of ".dat" passes 4095.
  std::vector<ArchiveItem> items{file("kept", bytes_of("k"))};
  std::string listing;
  std::string directory;
  for (int i = 0; i < 16; ++i) {
    items.push_back(push(std::string(240, 'd')));
    directory += std::string(240, 'd') + "/";
    listing += directory + "\n";
  }
  items.push_back(file(std::string(235, 'n') + ".dat", placed_image(1, 2)));
  return {"ImageNameMadeLongerThanThePathLimitIsSkipped", build_archive(items), listing + "kept\n",
          directory + std::string(235, 'n') + "+x1y2.bmp: output path longer than 4095 bytes, " +
              "skipped\n",
          kExitFailure};
}

ByteVector without_last_byte(ByteVector bytes) {
  bytes.pop_back();
  return bytes;
}

// A menu with a logo and an icon set, a readme beside it, and a trailing
// push marker that creates nothing.
// What a download stopped halfway leaves: the table, at the end, is gone.
ByteVector first_half(ByteVector bytes) {
  bytes.resize(bytes.size() / 2);
  return bytes;
}

ByteVector menu_archive(const ByteVector& second_icon) {
  return build_archive(
      {push("menu"), file("logo.dat", small_image()),
       file("icons.dat", composition_record({small_image(0, 1), second_icon, small_image(2, 0)})),
       pop(), file("readme.txt", bytes_of("read me")), push("sound")});
}

// Seventeen levels of 4000 bytes: too long a path on every host, one that
// cannot even be put together, so that the line names the entry.
ByteVector path_past_every_limit() {
  const std::string level(4000, 'n');
  std::vector<ArchiveItem> items;
  for (int i = 0; i < 17; ++i) items.push_back(push(level));
  items.push_back(file("x", bytes_of("x")));
  for (int i = 0; i < 17; ++i) items.push_back(pop());
  items.push_back(file("short", bytes_of("s")));
  return build_archive(items);
}

// 84 kanji and ".txt": 256 bytes of UTF-8, 88 UTF-16 units.
CliCase kanji_name_case() {
  std::string archive_name;
  std::string host_name;
  for (int i = 0; i < 84; ++i) {
    archive_name += "\x8a\xbf";  // 漢
    host_name += "漢";
  }
  archive_name += ".txt";
  host_name += ".txt";
  ByteVector archive =
      build_archive({file(archive_name, bytes_of("k")), file("kept", bytes_of("k"))});
#if defined(_WIN32)
  return {"NameOf256BytesAnd88Units", std::move(archive), host_name + "\nkept\n", "", 0};
#else
  return {"NameOf256BytesAnd88Units", std::move(archive), "kept\n",
          host_name + ": output path has a name longer than 255 bytes, skipped\n", kExitFailure};
#endif
}

std::vector<CliCase> cli_cases() {
  return {
    {"SmallArchive", docs_archive(), "docs/\ndocs/readme.txt\n", "", 0},
        {"EmptyTable", build_archive({}), "", "", 0},
        {"EmptyTableAndNoNames", forge_archive(0, 16, {}, {}, {}), "", "", 0},
        {"PopOnEmptyStackIsIgnored", build_archive({pop(), file("a.txt", bytes_of("a"))}),
         "a.txt\n", "", 0},
        {"PushedSeparatorsOpenSeveralLevelsAndOnePopClosesThem",
         build_archive({push("a/b\\c"), file("x", bytes_of("x")), pop(), file("y", bytes_of("y"))}),
         "a/\na/b/\na/b/c/\na/b/c/x\ny\n", "", 0},
        {"MarkersAloneCreateNothing",
         build_archive({push("a"), push("b"), pop(), pop(), push("c")}), "", "", 0},
        {"EmptyLevelBelowTheFirstIsHarmless",
         build_archive({push("a"), push(""), file("x", bytes_of("x"))}), "a/\na/x\n", "", 0},
        {"EmptyFirstLevelIsReducedToRelative",
         build_archive({push(""), file("x", bytes_of("x")), file("y", bytes_of("y"))}), "x\ny\n",
         "/x: absolute path, extracted below the working directory as x (further absolute paths "
         "likewise)\n",
         0},
        {"DrivePrefixesAreRemoved", build_archive({file("C:\\Windows\\evil.dll", bytes_of("x"))}),
         "Windows/\nWindows/evil.dll\n",
         "C:/Windows/evil.dll: absolute path, extracted below the working directory as "
         "Windows/evil.dll (further absolute paths likewise)\n",
         0},
        {"ParentReferencesAreSkippedAndTheRunGoesOn",
         build_archive({file("../escape.txt", bytes_of("x")), push("a\\.."),
                        file("b", bytes_of("b")), pop(), file("kept.txt", bytes_of("k"))}),
         "kept.txt\n",
         "../escape.txt: path leads outside the working directory, skipped\n"
         "a/../b: path leads outside the working directory, skipped\n",
         kExitFailure},
        {"ZeroSizeFile", build_archive({file("empty", {})}), "empty\n", "", 0},
        {"LaterEntryReplacesEarlier",
         build_archive({file("same", bytes_of("first")), file("same", bytes_of("2nd"))}), "same\n",
         "", 0},
        {"BackslashInFileNameMakesDirectories", build_archive({file("a\\b\\c.txt", bytes_of("c"))}),
         "a/\na/b/\na/b/c.txt\n", "", 0},
        {"EmptyNameAtTopLevelCannotBeOpened",
         build_archive(
             {file("first", bytes_of("1")), file("", bytes_of("x")), file("never", bytes_of("n"))}),
         "first\n", "Could not open  (No such file or directory)\n", kExitFailure},
        {"EmptyNameInDirectoryCannotBeOpened",
         build_archive({push("docs"), file("", bytes_of("x")), file("never", bytes_of("n"))}), "",
         "Could not open docs/ (Is a directory)\n", kExitFailure},
        {"ShorterThanHeader", bytes_of("short"), "",
         "{archive}: not an archive: shorter than the 16-byte header\n", kExitFailure},
        // The file's size and the end of the table its header names.
        {"TableRunsPastEnd", forge_archive(2, 16, {}, {{0, 0, 0}}, {}), "",
         "{archive}: cut short: 28 bytes, the archive needs 40\n", kExitFailure},
        {"DownloadCutInHalf", first_half(build_archive({file("a", ByteVector(1000, 7))})), "",
         "{archive}: cut short: 515 bytes, the archive needs 1,028\n", kExitFailure},
        {"TableOffsetPastEnd", forge_archive(0, 0xFFFFFFFF, {}, {}, {}), "",
         "{archive}: cut short: 16 bytes, the archive needs 4,294,967,295\n", kExitFailure},
        {"NameOutsideBlock",
         with_name_offset(build_archive({file("a", bytes_of("a")), file("b", bytes_of("b"))}), 0,
                          1000),
         "b\n", "{archive}: entry 0: name lies outside the name block, skipped\n", kExitFailure},
        {"NameWithoutEnd", forge_archive(1, 16, {}, {{0, 0, 0}}, bytes_of("abc")), "",
         "{archive}: entry 0: name has no end inside the name block, skipped\n", kExitFailure},
        {"DataPastEnd", forge_archive(2, 16, {}, {{0, 0, 1000}, {2, 0, 4}}, bytes_of("a\0b\0"sv)),
         "b\n", "a: data run past the end of the archive, skipped\n", kExitFailure},
        {"DataEndOverflows32Bits",
         forge_archive(2, 16, {}, {{0, 0xFFFFFFF0, 0x20}, {2, 0, 4}}, bytes_of("a\0b\0"sv)), "b\n",
         "a: data run past the end of the archive, skipped\n", kExitFailure},
        {"ZeroSizeEntryPastEnd", forge_archive(1, 16, {}, {{0, 5000, 0}}, bytes_of("a\0"sv)), "",
         "a: data run past the end of the archive, skipped\n", kExitFailure},
        {"OutputPathTooLong", path_past_every_limit(), "short\n",
         "{archive}: entry 17: output path longer than " + kPathLimit + ", skipped\n",
         kExitFailure},
        kanji_name_case(), deep_stack_case(), image_name_past_path_limit_case(),
        {"ComponentLongerThanAFileSystemNameIsSkipped",
         build_archive({file(std::string(256, 'n'), bytes_of("x")), file("kept", bytes_of("k"))}),
         "kept\n",
         std::string(256, 'n') + ": output path has a name longer than " + kNameLimit +
             ", skipped\n",
         kExitFailure},
        {"LevelLongerThanAFileSystemNameIsSkipped",
         build_archive({push(std::string(300, 'd')), file("x", bytes_of("x")), pop(),
                        file("kept", bytes_of("k"))}),
         "kept\n",
         std::string(300, 'd') + "/x: output path has a name longer than " + kNameLimit +
             ", skipped\n",
         kExitFailure},
        {"ImageNameMadeLongerThanAFileSystemNameIsSkipped",
         build_archive({file(std::string(250, 'n') + ".dat", placed_image(1, 2)),
                        file("kept", bytes_of("k"))}),
         "kept\n",
         std::string(250, 'n') + "+x1y2.bmp: output path has a name longer than " + kNameLimit +
             ", skipped\n",
         kExitFailure},
        {"SetMemberNamesPastTheLimitAreSkippedOneByOne",
         build_archive({file(std::string(251, 'n') + ".dat",
                             composition_record({placed_image(0, 0), placed_image(3, 4)})),
                        file("kept", bytes_of("k"))}),
         "kept\n",
         std::string(251, 'n') + "+000.bmp: output path has a name longer than " + kNameLimit +
             ", skipped\n" + std::string(251, 'n') +
             "+001+x3y4.bmp: output path has a name longer than " + kNameLimit + ", skipped\n",
         kExitFailure},
        {"ImagesBecomeBmpFiles", menu_archive(small_image(1, 1)),
         "menu/\nmenu/icons+000.bmp\nmenu/icons+001.bmp\nmenu/icons+002.bmp\nmenu/logo.bmp\n"
         "readme.txt\n",
         "", 0},
        {"FailedSetMemberLeavesTheOthersAndTheRawEntry",
         menu_archive(graphics_record_raw(1, 1, 7, 0, ByteVector(4, 0))),
         "menu/\nmenu/icons+000.bmp\nmenu/icons+002.bmp\nmenu/icons.dat\nmenu/logo.bmp\n"
         "readme.txt\n",
         "menu/icons: failed to extract entry 1\n", 0},
        {"DeclinedImageIsWrittenRaw",
         build_archive({file("pic.dat", graphics_record_raw(1, 1, 1, 3, ByteVector(4, 0))),
                        file("cut.dat", without_last_byte(small_image()))}),
         "cut.dat\npic.dat\n", "", 0},
        {"ImageNamesAreMappedToo",
         build_archive({push("\x89\xe6\x91\x9c"),                                      // 画像
                        file("\x83\x7b\x83\x5e\x83\x93.dat", small_image()), pop()}),  // ボタン
         "画像/\n画像/ボタン.bmp\n", "", 0},
        // Shift-JIS names come out in UTF-8; 0x5C as a second byte splits nothing.
        {"ShiftJisNamesBecomeUtf8",
         build_archive({push("\x83\x65\x83\x4c\x83\x58\x83\x67"),             // テキスト
                        file("\x83\x5c\x83\x74\x83\x67.txt", bytes_of("s")),  // ソフト.txt
                        file("\xb6\xc5\\\x95\x5c.txt", bytes_of("k")),        // ｶﾅ\表.txt
                        pop()}),
         "テキスト/\nテキスト/ソフト.txt\nテキスト/ｶﾅ/\nテキスト/ｶﾅ/表.txt\n", "", 0},
#if defined(_WIN32)
        // Windows names are UTF-16: each byte becomes the character of its value.
        {"NamesThatDoNotDecodeKeepTheirBytes",
         build_archive({push("ok\x80"), file("\x93\xfa\xa0.bin", bytes_of("r")), pop()}),
         "ok\u0080/\nok\u0080/\u0093\u00fa\u00a0.bin\n", "", 0},
#else
        {"NamesThatDoNotDecodeKeepTheirBytes",
         build_archive({push("ok\x80"), file("\x93\xfa\xa0.bin", bytes_of("r")), pop()}),
         "ok\x80/\nok\x80/\x93\xfa\xa0.bin\n", "", 0},
#endif
  };
}

INSTANTIATE_TEST_SUITE_P(Archives, ExtractionCli, testing::ValuesIn(cli_cases()),
                         [](const testing::TestParamInfo<CliCase>& row) {
                           return std::string(row.param.name);
                         });

TEST(ExtractionCliArguments, NoArgumentPrintsBannerAndUsage) {
  TempDir output;
  // --png is an option like the others: alone it names no archive.
  const std::string usage = "usage: " + std::string(QUARVEL_BINARY) +
                            " [-v] [-C DIR] [--png] [--] ARCHIVE [PATTERN...]\n";
  for (const auto& [arguments, errors] :
       {std::pair{std::vector<std::string>{},
                  "quarvel v" QUARVEL_VERSION " by halvorn\n\n" + usage},
        std::pair{std::vector<std::string>{"--png"}, "an archive is needed\n" + usage}}) {
    auto result = run_quarvel(arguments, output.str());
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_EQ(result.errors, testing_support::as_shown(errors));
    EXPECT_EQ(output.listing(), "");
  }
}

// With --png the images are PNG files named as the BMPs would be, every other
// file the same; an image without pixels, which a PNG cannot hold, is written
// raw (as the lister says), where a BMP run converts it.
TEST(ExtractionCliArguments, PngOptionNamesImagesAndWritesImagesWithoutPixelsRaw) {
  GraphicsImage sprite = picture_image(3, 2, 0, 1, 1);
  sprite.offset_x = 4;
  TempDir input;
  input.write(
      "a.qvx",
      build_archive(
          {file("sprite.dat", graphics_record(sprite)),
           file("flat.dat", graphics_record(picture_image(0, 5, 1, 0, 0))),
           file("set.dat", composition_record({graphics_record(picture_image(2, 2, 2, 2, 1))})),
           file("a.txt", bytes_of("text"))}));
  const std::string archive = (input.path() / "a.qvx").string();
  struct Run {
    std::vector<std::string> arguments;
    std::string tree;
    std::string listed;  // the listing's paths, in table order
  };
  const Run runs[] = {
      {{archive},
       "a.txt\nflat.bmp\nset+000.bmp\nsprite+x4y0.bmp\n",
       "sprite+x4y0.bmp\nflat.bmp\nset+000.bmp\na.txt\n"},
      {{"--png", archive},
       "a.txt\nflat.dat\nset+000.png\nsprite+x4y0.png\n",
       "sprite+x4y0.png\nflat.dat\nset+000.png\na.txt\n"},
  };
  for (const Run& run : runs) {
    TempDir output;
    const auto result = run_quarvel(run.arguments, output.str());
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(output.listing(), run.tree);
    const auto listing = testing_support::run_quarvel_list(run.arguments, output.str());
    EXPECT_EQ(listing.status, 0);
    std::string listed;
    for (std::size_t line = 0; line < listing.output.size();
         line = listing.output.find('\n', line) + 1) {
      listed += listing.output.substr(line, listing.output.find('\t', line) - line) + "\n";
    }
    EXPECT_EQ(listed, run.listed);
  }
}

TEST(ExtractionCliArguments, MissingArchiveIsNamed) {
  TempDir output;
  auto result = run_quarvel({"missing.qvx"}, output.str());
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_EQ(result.errors,
            testing_support::as_shown("Could not open missing.qvx (No such file or directory)\n"));
  EXPECT_EQ(output.listing(), "");
}

// An archive is read at positions: a directory or a pipe is refused as what
// it is, not taken for a short or unreadable archive.
TEST(ExtractionCliArguments, ArchiveThatIsNoFileIsRefused) {
  TempDir output;
  std::filesystem::create_directory(output.path() / "folder.qvx");
  auto folder = run_quarvel({"folder.qvx"}, output.str());
  EXPECT_EQ(folder.status, kExitFailure);
  EXPECT_EQ(folder.errors, "Could not open folder.qvx (not a regular file)\n");
#if !defined(_WIN32)
  // The archive's bytes through a pipe.
  output.write("docs.qvx", docs_archive());
  auto piped = testing_support::run_program(
      "/bin/sh", {"-c", "exec \"$0\" /dev/stdin < \"$1\"", QUARVEL_BINARY, "docs.qvx"},
      output.str());
  EXPECT_EQ(piped.status, 0) << "a file as standard input is a file";
  auto from_pipe = testing_support::run_program(
      "/bin/sh", {"-c", "cat \"$1\" | \"$0\" /dev/stdin", QUARVEL_BINARY, "docs.qvx"},
      output.str());
  EXPECT_EQ(from_pipe.status, kExitFailure);
  EXPECT_EQ(from_pipe.errors, "Could not open /dev/stdin (not a regular file)\n");
#endif
}

#if !defined(_WIN32)
// Opening a FIFO for reading waits for a writer, who may never come: each
// program that reads an archive refuses one at once instead.
TEST(ExtractionCliArguments, ArchiveThatIsAFifoIsRefusedWithoutWaitingForAWriter) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir.path() / "ff").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.path() / "tree");
  const struct {
    const char* program;
    std::vector<std::string> arguments;
  } runs[] = {{QUARVEL_BINARY, {"ff"}},
              {QUARVEL_LIST_BINARY, {"ff"}},
              {QUARVEL_PACK_BINARY, {"--like", "ff", "tree", "out.qvx"}}};
  for (const auto& run : runs) {
    std::vector<std::string> arguments{"5", run.program};
    arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
    // A guard against the hang, which `timeout` ends with 124.
    const auto result = testing_support::run_program("/usr/bin/timeout", arguments, dir.str());
    EXPECT_EQ(result.status, kExitFailure) << run.program;
    EXPECT_EQ(result.errors, "Could not open ff (not a regular file)\n") << run.program;
  }
  EXPECT_EQ(dir.listing(), "ff\ntree/\n");
}
#endif

#if defined(_WIN32)
TEST(ExtractionCliArguments, CygwinFormsReachTheOpenAsDrivePaths) {
  TempDir output;
  output.write("data.qvx", docs_archive());
  // C:/users/... as /cygdrive/C/users/... and as /C/users/...
  const std::string full = output.str() + "/data.qvx";
  ASSERT_EQ(full.substr(1, 2), ":/") << full;
  const std::string drive(1, full[0]);
  const std::string rest = full.substr(2);
  for (const std::string& given : {"/cygdrive/" + drive + rest, "/" + drive + rest}) {
    TempDir elsewhere;
    auto result = run_quarvel({given}, elsewhere.str());
    EXPECT_EQ(result.status, 0) << given << ": " << result.errors;
    EXPECT_EQ(elsewhere.listing(), "docs/\ndocs/readme.txt\n") << given;
  }
  auto missing = run_quarvel({"/cygdrive/c/missing.txt"}, output.str());
  EXPECT_EQ(missing.status, kExitFailure);
  EXPECT_EQ(missing.errors, testing_support::as_shown(
                                "Could not open c:/missing.txt (No such file or directory)\n"));
}
#else
TEST(ExtractionCliArguments, CygwinFormsAreOrdinaryPathsOnPosix) {
  TempDir output;
  std::filesystem::create_directories(output.path() / "c");
  output.write("c/data.qvx", docs_archive());
  auto result = run_quarvel({"/c/data.qvx"}, output.str());
  // "/c/data.qvx" is an absolute path here, and not the one just written.
  EXPECT_EQ(result.errors,
            testing_support::as_shown("Could not open /c/data.qvx (No such file or directory)\n"));
  auto relative = run_quarvel({"c/data.qvx"}, output.str());
  EXPECT_EQ(relative.status, 0);
}
#endif

#if defined(_WIN32)
// Names that Windows would take for a device, a stream of another file, a
// directory level or another name: each skipped with its line, the rest
// extracted.
TEST(ExtractionCliWindowsNames, NamesWindowsWouldNotStoreAreSkipped) {
  TempDir input;
  TempDir output;
  input.write(
      "a.qvx",
      build_archive({file("CON", bytes_of("c")), file("CONOUT$", bytes_of("console")),
                     file("conin$.txt", bytes_of("console")), push("d"),
                     file("CONOUT$", bytes_of("console")), pop(), file("COM0", bytes_of("0")),
                     file("lpt0.log", bytes_of("0")), push("docs"), file("nul.txt", bytes_of("n")),
                     file("kept", bytes_of("k")), pop(), file("readme.txt:hidden", bytes_of("s")),
                     file("dot.", bytes_of("d")), push("com1"), file("x", bytes_of("x")), pop(),
                     // \xeb\x5c does not decode: Latin-1 makes it "ë\\", a separator
                     // to Windows, which would write the second entry into ë/b.txt.
                     file("\xeb/b.txt", bytes_of("b")),
                     file("\xeb\x5c"
                          "b.txt",
                          bytes_of("hidden")),
                     // The image is written as pic.bmp; a directory "dir." is not.
                     file("pic.", small_image()), push("dir."), file("x", bytes_of("x")), pop(),
                     file("last", bytes_of("l"))}));

  auto result = run_quarvel({(input.path() / "a.qvx").string()}, output.str());

  EXPECT_EQ(result.errors,
            testing_support::as_shown(
                "CON: name is a device on Windows, skipped\n"
                "CONOUT$: name is a device on Windows, skipped\n"
                "conin$.txt: name is a device on Windows, skipped\n"
                "d/CONOUT$: name is a device on Windows, skipped\n"
                "COM0: name is a device on Windows, skipped\n"
                "lpt0.log: name is a device on Windows, skipped\n"
                "docs/nul.txt: name is a device on Windows, skipped\n"
                "readme.txt:hidden: name holds a character Windows does not allow, skipped\n"
                "dot.: name ends in a dot or a space, which Windows drops, skipped\n"
                "com1/x: name is a device on Windows, skipped\n"
                "\u00eb\\b.txt: name holds a character Windows does not allow, skipped\n"
                "dir./x: name ends in a dot or a space, which Windows drops, skipped\n"));
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_EQ(output.listing(), "docs/\ndocs/kept\nlast\npic.bmp\n\u00eb/\n\u00eb/b.txt\n");
  EXPECT_EQ(output.read("\u00eb/b.txt"), bytes_of("b"));
}

// The archive's name comes from the wide command line and is opened with the
// wide call, so characters outside the system's code page reach it; messages
// name it in UTF-8, as on Linux.
TEST(ExtractionCliWindowsNames, ArchiveNamedOutsideTheCodePageOpens) {
  TempDir output;
  const std::string name =
      utf8_string(std::filesystem::path(u8"\u30a2\u30fc\u30ab\u30a4\u30d6.qvx"));
  output.write(name, docs_archive());
  output.write("short " + name, bytes_of("short"));

  auto result = run_quarvel({name}, output.str());
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(output.read("docs/readme.txt"), sixteen_bytes());

  auto refused = run_quarvel({"short " + name}, output.str());
  EXPECT_EQ(refused.errors,
            "short " + name + ": not an archive: shorter than the 16-byte header\n");
  EXPECT_EQ(refused.status, kExitFailure);
}

// Past the classic 260 characters, paths are opened in their \\?\ form.
TEST(ExtractionCliWindowsNames, PathsPastTheClassicLimitAreWritten) {
  TempDir input;
  TempDir output;
  const std::string level(120, 'L');
  input.write("a.qvx", build_archive({push(level), push(level), push(level),
                                      file("deep.txt", bytes_of("deep")), pop(), pop(), pop()}));

  auto result = run_quarvel({(input.path() / "a.qvx").string()}, output.str());

  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(output.read(level + "/" + level + "/" + level + "/deep.txt"), bytes_of("deep"));
}

// Every path the user names reaches the system in a form past the classic
// 260 characters: the archive, the -C directory, quarvel-pack's tree and
// output.
TEST(ExtractionCliWindowsNames, DirectoriesPastTheClassicLimitAreUsed) {
  TempDir work;
  const std::string level(100, 'L');
  const std::string deep = work.str() + "/" + level + "/" + level + "/" + level;
  ASSERT_GT(deep.size(), 300u);
  std::filesystem::create_directories(testing_support::utf8_path(deep));
  const std::string below = level + "/" + level + "/" + level;
  work.write(below + "/a.qvx", build_archive({file("x.txt", bytes_of("x"))}));

  auto extracted = run_quarvel({"-C", deep + "/out", deep + "/a.qvx"}, work.str());
  EXPECT_EQ(extracted.errors, "");
  EXPECT_EQ(extracted.status, 0);
  EXPECT_EQ(work.read(below + "/out/x.txt"), bytes_of("x"));

  auto packed = testing_support::run_quarvel_pack({deep + "/out", deep + "/b.qvx"}, work.str());
  EXPECT_EQ(packed.errors, "");
  EXPECT_EQ(packed.status, 0);
  EXPECT_EQ(work.read(below + "/b.qvx"), build_archive({file("x.txt", bytes_of("x"))}));
}
#endif

// Names from the archive reach the terminal only with their control
// characters escaped: they could move the cursor, retitle the window or fake a
// line of their own. The files keep their real names where the host allows
// them (Windows refuses control characters in names).
TEST(ExtractionCliNames, ControlCharactersAreShownEscaped) {
  TempDir input;
  TempDir output;
  const std::string tricky = "a\tb\x1b]0;x\x07\x7f.txt";
  input.write("a.qvx",
              build_archive({file(tricky, bytes_of("t")), file("../\x01\nz", bytes_of("e")),
                             file("kept", bytes_of("k"))}));

  auto result = run_quarvel({"-v", (input.path() / "a.qvx").string()}, output.str());

  const std::string shown = "a\\x09b\\x1b]0;x\\x07\\x7f.txt";
  const std::string escaped_outside = testing_support::as_shown(
      "../\\x01\\x0az: path leads outside the working directory, skipped\n");
#if defined(_WIN32)
  EXPECT_EQ(
      result.errors,
      testing_support::as_shown(
          shown + ": name holds a character Windows does not allow, skipped\n" + escaped_outside));
  EXPECT_EQ(result.output, testing_support::as_shown("kept\n"));
  EXPECT_EQ(output.listing(), "kept\n");
#else
  EXPECT_EQ(result.errors, testing_support::as_shown(escaped_outside));
  EXPECT_EQ(result.output, testing_support::as_shown(shown + "\nkept\n"));
  EXPECT_EQ(output.read(tricky), bytes_of("t"));
#endif
  EXPECT_EQ(result.status, kExitFailure);
}

TEST(ExtractionCliFiles, SmallArchiveContentsAreExact) {
  TempDir output;
  ByteVector archive = docs_archive();
  ASSERT_EQ(archive.size(), 87u);
  output.write("docs.qvx", archive);
  auto result = run_quarvel({"docs.qvx"}, output.str());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(output.read("docs/readme.txt"), sixteen_bytes());
}

TEST(ExtractionCliFiles, HeaderBytesBeforeTheCountAreNotInterpreted) {
  TempDir output;
  ByteVector archive = docs_archive();
  for (std::size_t i = 0; i < 10; ++i) archive[i] = static_cast<std::uint8_t>(0xA5 + i);
  output.write("docs.qvx", archive);
  EXPECT_EQ(run_quarvel({"docs.qvx"}, output.str()).status, 0);
  EXPECT_EQ(output.read("docs/readme.txt"), sixteen_bytes());
}

TEST(ExtractionCliFiles, SharedNamesAndOverlappingDataAreReadIndependently) {
  TempDir output;
  // Two file entries share one name and their data overlap: the later wins.
  output.write("a.qvx", forge_archive(3, 22, bytes_of("abcdef"),
                                      {{0, 0, 0}, {3, 16, 6}, {3, 18, 4}}, bytes_of(">d\0x\0"sv)));
  auto result = run_quarvel({"a.qvx"}, output.str());
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(output.read("d/x"), bytes_of("cdef"));
}

TEST(ExtractionCliFiles, ExistingTreeIsReusedAndFilesOverwritten) {
  TempDir output;
  std::filesystem::create_directories(output.path() / "docs");
  output.write("docs/readme.txt", bytes_of("an older, longer file than the new one"));
  output.write("docs.qvx", docs_archive());
  EXPECT_EQ(run_quarvel({"docs.qvx"}, output.str()).status, 0);
  EXPECT_EQ(output.read("docs/readme.txt"), sixteen_bytes());
}

// A machine fault while writing the middle entry of "first", the faulty
// one, "never": the run stops with one line, "first" is intact and "never"
// was not written.
struct FaultCase {
  const char* name;
  ArchiveItem faulty;
  // Prepares the output directory; false skips the row (with `why`).
  bool (*prepare)(const TempDir& output, std::string& why);
  std::string errors;
  // How the binary is started, as a shell command around "$@" (the binary and
  // the archive), or empty for a plain run.
  std::string wrapper;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
  *out << c.name;
}

// A file-size limit and directory permissions that bind the writer are POSIX
// things: Windows has none of them (its
// read-only attribute does not keep new files out of a directory).
bool posix_only(std::string& why) {
#if defined(_WIN32)
  why = "Windows has no such fault to bring about";
  return false;
#else
  static_cast<void>(why);
  return true;
#endif
}

// Files of at most 2048 bytes; the signal a write past it sends is left as
// it was (its default ends the program).
const std::string kFileSizeLimit = "ulimit -f 4 && exec \"$0\" \"$@\"";

testing_support::ProgramResult run_wrapped(const std::string& wrapper, const TempDir& output) {
  if (wrapper.empty()) return run_quarvel({"a.qvx"}, output.str());
  return testing_support::run_program("/bin/sh", {"-c", wrapper, QUARVEL_BINARY, "a.qvx"},
                                      output.str());
}

class ExtractionCliFault : public testing::TestWithParam<FaultCase> {};

TEST_P(ExtractionCliFault, StopsTheRunKeepingEarlierOutput) {
  const FaultCase& c = GetParam();
  TempDir output;
  std::string why;
  if (!c.prepare(output, why)) GTEST_SKIP() << why;
  output.write("a.qvx", build_archive({file("first", bytes_of("1")), c.faulty,
                                       file("never", bytes_of("3"))}));

  const testing_support::ProgramResult result = run_wrapped(c.wrapper, output);

  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_EQ(result.errors, testing_support::as_shown(c.errors));
  EXPECT_EQ(output.read("first"), bytes_of("1"));
  EXPECT_FALSE(std::filesystem::exists(output.path() / "never"));
}

// Root writes into read-only directories unless it gives up the capability
// to override permissions, which setpriv does for the run.
std::string without_root_rights() {
#if defined(_WIN32)
  return "";
#else
  return geteuid() == 0
             ? "exec /usr/bin/setpriv --bounding-set=-dac_override,-dac_read_search \"$0\" \"$@\""
             : "";
#endif
}

bool read_only_directory(const TempDir& output, std::string& why) {
#if defined(_WIN32)
  static_cast<void>(output);
  return posix_only(why);
#else
  if (geteuid() == 0 && !std::filesystem::exists("/usr/bin/setpriv")) {
    why = "root, and no setpriv to drop rights";
    return false;
  }
  std::filesystem::create_directories(output.path() / "locked");
  chmod((output.path() / "locked").c_str(), 0555);
  return true;
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ExtractionCliFault,
    testing::Values(FaultCase{"FileWhereDirectoryMustGo", file("blocker/inside", bytes_of("2")),
                              [](const TempDir& output, std::string&) {
                                output.write("blocker", bytes_of("a plain file"));
                                return true;
                              },
                              "Could not open blocker/inside (Not a directory)\n", ""},
                    // A file-size limit refuses the write part-way, as a disk that fills up
                    // does, rather than ending the program with its signal.
                    FaultCase{"FileSizeLimit", file("big", ByteVector(4096, 'b')),
                              [](const TempDir&, std::string& why) { return posix_only(why); },
                              "Could not write big (File too large)\n", kFileSizeLimit},
                    FaultCase{"ReadOnlyDirectory", file("locked/x", bytes_of("x")),
                              read_only_directory, "Could not open locked/x (Permission denied)\n",
                              without_root_rights()},
                    // The directory that cannot be made is named, with its cause.
                    FaultCase{"DirectoryInAReadOnlyDirectory", file("locked/gfx/Upper.BMP", {}),
                              read_only_directory,
                              "Could not create directory locked/gfx (Permission denied)\n",
                              without_root_rights()}),
    [](const testing::TestParamInfo<FaultCase>& row) { return std::string(row.param.name); });

#if !defined(_WIN32)
// Modes as every archiver gives them: files 0666 and directories 0777, less
// the umask, so that a tree extracted for others can be read by them.
struct UmaskCase {
  const char* umask;
  mode_t file_mode;
  mode_t directory_mode;
};

void PrintTo(const UmaskCase& c, std::ostream* out) {
  *out << "umask " << c.umask;
}

class ExtractionCliModes : public testing::TestWithParam<UmaskCase> {};

mode_t mode_of(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

TEST_P(ExtractionCliModes, FilesAndDirectoriesFollowTheUmask) {
  const UmaskCase& c = GetParam();
  TempDir output;
  output.write("a.qvx", docs_archive());
  const std::string run = std::string("umask ") + c.umask + " && exec \"$0\" \"$@\"";
  EXPECT_EQ(run_wrapped(run, output).status, 0);
  EXPECT_EQ(mode_of(output.path() / "docs"), c.directory_mode);
  EXPECT_EQ(mode_of(output.path() / "docs/readme.txt"), c.file_mode);
}

INSTANTIATE_TEST_SUITE_P(Umasks, ExtractionCliModes,
                         testing::Values(UmaskCase{"022", 0644, 0755},
                                         UmaskCase{"077", 0600, 0700}),
                         [](const testing::TestParamInfo<UmaskCase>& row) {
                           return std::string("Umask") + row.param.umask;
                         });

// The entry that failed leaves nothing: not the part of a file that fitted,
// not the images of a set made before it, not the directories made for it.
// What earlier entries wrote stays whole.
TEST(ExtractionCliFaults, EntryThatFailsPartWayLeavesNothingBehind) {
  const ByteVector small_member = graphics_record(picture_image(24, 24, 0, 1, 1));
  const ByteVector large_member = graphics_record(picture_image(48, 48, 0, 1, 1));
  for (const ArchiveItem& failing :
       {file("big", ByteVector(std::size_t{3} << 20, 'b')),
        file("set.dat", composition_record({small_member, large_member}))}) {
    TempDir output;
    output.write("a.qvx", build_archive({file("first", ByteVector(1500, 'f')), push("new"),
                                         push("deeper"), failing, pop(), pop()}));
    const testing_support::ProgramResult result = run_wrapped(kFileSizeLimit, output);
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_EQ(result.errors.substr(0, 27), "Could not write new/deeper/") << result.errors;
    EXPECT_EQ(output.listing(), "a.qvx\nfirst\n");
    EXPECT_EQ(output.read("first"), ByteVector(1500, 'f'));
  }
}
#endif

}  // namespace
}  // namespace quarvel
