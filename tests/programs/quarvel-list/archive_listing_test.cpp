// quarvel-list as a user runs it: what each kind of entry shows, its
// command line (extraction's grammar and patterns), a malformed archive
// refused as extraction refuses it, and a listing that reads only headers.
#include "programs/quarvel-list/archive_listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support_lib/run_program.h"
#include "tests/support_lib/temp_dir.h"
#include "tools/testkit/archive_builder.h"
#include "tools/testkit/engine_image_builder.h"

namespace quarvel {
namespace {

using testing_support::ProgramResult;
using testing_support::run_quarvel;
using testing_support::run_quarvel_list;
using testing_support::TempDir;
using namespace testkit;
namespace fs = std::filesystem;

TEST(Companions, ListingAMalformedArchiveGivesExtractionsLineAndStatus) {
  TempDir dir;
  dir.write("bad.qvx", forge_archive(3, 0x1000, {}, {}, {}));
  const ProgramResult listed = run_quarvel_list({dir.str() + "/bad.qvx"}, dir.str());
  const ProgramResult extracted = run_quarvel({dir.str() + "/bad.qvx"}, dir.str());
  EXPECT_EQ(listed.errors, extracted.errors);
  EXPECT_EQ(listed.status, extracted.status);
  EXPECT_EQ(listed.status, testing_support::kExitFailure);
  EXPECT_EQ(listed.output, "");
  const ProgramResult wrong = run_quarvel_list({}, dir.str());
  EXPECT_EQ(wrong.status, testing_support::kExitFailure);
  EXPECT_EQ(wrong.errors, testing_support::as_shown(std::string("usage: ") + QUARVEL_LIST_BINARY +
                                                    " [--png] [--] ARCHIVE [PATTERN...]\n"));
}

TEST(Companions, ListingShowsEveryKindWithItsImageFields) {
  TempDir dir;
  GraphicsImage sprite = picture_image(5, 4, 0, 1, 1);
  sprite.offset_x = 2;
  sprite.offset_y = 3;
  dir.write("a.qvx", build_archive({push("ui"), file("sprite.dat", graphics_record(sprite)),
                                    file("set.dat", composition_record({graphics_record(
                                                        picture_image(3, 2, 2, 2, 1))})),
                                    pop(), file("a.txt", bytes_of("text"))}));
  const ProgramResult listed = run_quarvel_list({dir.str() + "/a.qvx"}, dir.str());
  const std::size_t sprite_size = graphics_record(sprite).size();
  const std::size_t set_size =
      composition_record({graphics_record(picture_image(3, 2, 2, 2, 1))}).size();
  EXPECT_EQ(listed.output,
            testing_support::as_shown("ui/sprite+x2y3.bmp\t" + std::to_string(sprite_size) +
                                      "\tgraphics\t5\t4\t32-bit\trun-length\n"
                                      "ui/set+000.bmp\t" +
                                      std::to_string(set_size) +
                                      "\tcomposition\t3\t2\t8-bit\tback-reference\n"
                                      "a.txt\t4\traw\n"));
  EXPECT_EQ(listed.status, 0);
}

// The lister's command line: quarvel's grammar, patterns and "--" included,
// and its patterns select what extraction's would. One row per form; the
// listing is shown by its first field.
TEST(Companions, ListerTakesQuarvelsGrammarAndPatterns) {
  struct Row {
    const char* name;
    std::vector<std::string> arguments;  // {a} stands for the archive
    std::string paths;
    std::string errors;
    int status = 0;
  };
  const std::string usage =
      std::string("usage: ") + QUARVEL_LIST_BINARY + " [--png] [--] ARCHIVE [PATTERN...]\n";
  const std::vector<Row> rows = {
      {"archive alone", {"{a}"}, "ui/sprite+x2y3.bmp\nui/set+000.bmp\nui/set+001.bmp\na.txt\n", ""},
      {"png after the archive",
       {"{a}", "--png"},
       "ui/sprite+x2y3.png\nui/set+000.png\nui/set+001.png\na.txt\n",
       ""},
      {"png names are what patterns match",
       {"--png", "{a}", "ui/sprite*.png", "a.*"},
       "ui/sprite+x2y3.png\na.txt\n",
       ""},
      {"an image set's name selects its members",
       {"{a}", "ui/set"},
       "ui/set+000.bmp\nui/set+001.bmp\n",
       ""},
      {"a single image's name selects it", {"{a}", "--", "ui/sprite"}, "ui/sprite+x2y3.bmp\n", ""},
      {"unknown option after the patterns",
       {"{a}", "a.txt", "-x"},
       "",
       "-x: unknown option\n" + usage,
       testing_support::kExitFailure},
      {"after -- a pattern may begin with -",
       {"--", "{a}", "a.txt", "-x"},
       "a.txt\n",
       "-x: not found in {a}\n",
       testing_support::kExitFailure},
      {"unknown option",
       {"--pgn", "{a}"},
       "",
       "--pgn: unknown option\n" + usage,
       testing_support::kExitFailure},
      {"options alone",
       {"--png", "--png"},
       "",
       "an archive is needed\n" + usage,
       testing_support::kExitFailure},
  };
  GraphicsImage sprite = picture_image(5, 4, 0, 1, 1);
  sprite.offset_x = 2;
  sprite.offset_y = 3;
  TempDir dir;
  dir.write(
      "a.qvx",
      build_archive(
          {push("ui"), file("sprite.dat", graphics_record(sprite)),
           file("set.dat", composition_record({graphics_record(picture_image(3, 2, 2, 2, 1)),
                                               graphics_record(picture_image(3, 2, 2, 2, 1))})),
           pop(), file("a.txt", bytes_of("text"))}));
  const std::string archive = dir.str() + "/a.qvx";
  const auto placed = [&](std::string text) {
    for (std::size_t at; (at = text.find("{a}")) != std::string::npos;)
      text.replace(at, 3, archive);
    return text;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> arguments;
    for (const std::string& argument : row.arguments) arguments.push_back(placed(argument));
    const ProgramResult listed = run_quarvel_list(arguments, dir.str());
    std::string paths;
    for (std::size_t at = 0; at < listed.output.size();) {
      const std::size_t end = listed.output.find('\n', at);
      paths += listed.output.substr(at, listed.output.find('\t', at) - at) + "\n";
      at = end + 1;
    }
    EXPECT_EQ(paths, testing_support::as_shown(row.paths));
    EXPECT_EQ(listed.errors, testing_support::as_shown(placed(row.errors)));
    EXPECT_EQ(listed.status, row.status);
  }
}

// A 1 GiB entry that is a hole in a sparse file, and an image set after it:
// the lister reads the table, the names and the record headers, never an
// entry, so it stays small and lists the members by their headers.
TEST(Companions, ListingReadsHeadersNeverWholeEntries) {
  constexpr std::uint32_t kHuge = 1u << 30;
  const ByteVector set = composition_record({graphics_record(picture_image(3, 2, 1, 0, 1))});
  const ByteVector names = bytes_of(std::string_view("big.bin\0set.dat\0", 16));
  TempDir dir;
  const fs::path archive = dir.path() / "a.qvx";
  {
    std::ofstream out(archive, std::ios::binary);
    const std::uint32_t set_at = 16 + kHuge;
    const std::uint32_t table_at = set_at + static_cast<std::uint32_t>(set.size());
    const ByteVector head = ByteWriter().zeros(10).u16(2).u32(table_at).take();
    out.write(reinterpret_cast<const char*>(head.data()),
              static_cast<std::streamsize>(head.size()));
    out.seekp(set_at);
    const ByteVector rest = ByteWriter()
                                .bytes(set)
                                .u32(0)
                                .u32(16)
                                .u32(kHuge)
                                .u32(8)
                                .u32(set_at)
                                .u32(static_cast<std::uint32_t>(set.size()))
                                .bytes(names)
                                .take();
    out.write(reinterpret_cast<const char*>(rest.data()),
              static_cast<std::streamsize>(rest.size()));
  }
  const ProgramResult listed = run_quarvel_list({archive.string()}, dir.str());
  EXPECT_EQ(listed.status, 0) << listed.errors;
  EXPECT_EQ(listed.output,
            testing_support::as_shown("big.bin\t" + std::to_string(kHuge) + "\traw\nset+000.bmp\t" +
                                      std::to_string(set.size()) +
                                      "\tcomposition\t3\t2\t24-bit\tstored\n"));
  EXPECT_LT(testing_support::peak_above_start_kib(listed, QUARVEL_LIST_BINARY), 64 * 1024);
}

}  // namespace
}  // namespace quarvel
