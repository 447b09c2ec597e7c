// The modding round trip, driven through the real programs in temporary
// directories: extract an archive, repack the tree like it, edit one file,
// pack a tree from scratch, and list what extraction writes.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "codecs/picture/bmp_picture_reader.h"
#include "codecs/picture/bmp_reader.h"
#include "codecs/picture/png_encoder.h"
#include "names/folded_path.h"
#include "tests/support_lib/run_program.h"
#include "tests/support_lib/temp_dir.h"
#include "tools/testkit/archive_builder.h"
#include "tools/testkit/bmp_file.h"
#include "tools/testkit/engine_image_builder.h"
#include "tools/testkit/sample_archive.h"

namespace quarvel {
namespace {

using testing_support::ProgramResult;
using testing_support::read_file;
using testing_support::run_quarvel;
using testing_support::run_quarvel_list;
using testing_support::run_quarvel_pack;
using testing_support::TempDir;
using namespace testkit;
namespace fs = std::filesystem;

// --- Archives ------------------------------------------------------------

// Entry `index` of a built archive pointed at other data, for shared regions
// and data that run past the end.
ByteVector with_entry_data(ByteVector archive, std::size_t index, std::uint32_t data_offset,
                           std::uint32_t data_size) {
  const std::uint32_t table = load_u32(archive, 12).value();
  const std::size_t at = table + index * 12 + 4;
  for (std::size_t i = 0; i < 4; ++i) {
    archive[at + i] = static_cast<std::uint8_t>(data_offset >> (8 * i));
    archive[at + 4 + i] = static_cast<std::uint8_t>(data_size >> (8 * i));
  }
  return archive;
}

struct TableEntry {
  std::string name;
  ByteVector data;
};

// Each entry's name and data, as the table says.
std::vector<TableEntry> table_of(const ByteVector& archive) {
  const std::uint16_t count = load_u16(archive, 10).value();
  const std::uint32_t table = load_u32(archive, 12).value();
  const std::size_t names = table + std::size_t{count} * 12;
  std::vector<TableEntry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t name_offset = load_u32(archive, table + i * 12).value();
    const std::uint32_t offset = load_u32(archive, table + i * 12 + 4).value();
    const std::uint32_t size = load_u32(archive, table + i * 12 + 8).value();
    TableEntry entry;
    for (std::size_t at = names + name_offset; at < archive.size() && archive[at] != 0; ++at) {
      entry.name.push_back(static_cast<char>(archive[at]));
    }
    const bool marker = !entry.name.empty() && (entry.name[0] == '>' || entry.name[0] == '<');
    if (!marker && range_fits(archive.size(), offset, size)) {
      const auto start = archive.begin() + static_cast<std::ptrdiff_t>(offset);
      entry.data.assign(start, start + static_cast<std::ptrdiff_t>(size));
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

GraphicsImage placed(GraphicsImage image, std::uint16_t x, std::uint16_t y) {
  image.offset_x = x;
  image.offset_y = y;
  return image;
}

// Every image kind and method, image sets, Shift-JIS names (one whose second
// byte is a backslash), markers of every sort, duplicate names.
std::vector<ArchiveItem> every_kind_items() {
  std::vector<ArchiveItem> items = {file("readme.txt", bytes_of("top\n")), push("img")};
  for (std::uint8_t type = 0; type < 3; ++type) {
    for (std::uint8_t method = 0; method < 3; ++method) {
      const std::string name = "t" + std::to_string(type) + "m" + std::to_string(method) + ".dat";
      items.push_back(
          file(name, graphics_record(picture_image(13, 7, type, method, type + method))));
    }
  }
  items.push_back(file("sprite.dat", graphics_record(placed(picture_image(9, 9, 0, 2, 5), 3, 0))));
  items.push_back(file("set.dat", composition_record({
                                      graphics_record(picture_image(6, 5, 2, 1, 1)),
                                      graphics_record(placed(picture_image(7, 3, 1, 2, 2), 0, 9)),
                                      graphics_record(picture_image(5, 5, 0, 0, 3)),
                                  })));
  items.push_back(pop());
  items.push_back(pop());                     // with no level open: nothing
  items.push_back(push("\x83\x5c\x83\x8b"));  // ソル, the first character ends in 0x5C
  items.push_back(file("\xb1\xb2.txt", bytes_of("half-width\n")));  // ｱｲ.txt
  items.push_back(push("deep\\er"));                                // a level of two directories
  items.push_back(file("x.txt", bytes_of("first\n")));
  items.push_back(file("x.txt", bytes_of("second, which extraction leaves\n")));
  items.push_back(pop());
  items.push_back(pop());
  items.push_back(file("clash.bmp", bytes_of("a raw file the image below overwrites")));
  items.push_back(file("clash.dat", graphics_record(picture_image(4, 4, 1, 1, 9))));
  items.push_back(push("left"));
  items.push_back(push("open"));
  items.push_back(file("end.txt", bytes_of("inside levels the archive never closes\n")));
  return items;
}

ByteVector every_kind_archive() {
  return build_archive(every_kind_items());
}

// Entries extraction skips, and two entries sharing one data region.
ByteVector skipped_and_shared_archive() {
  std::vector<ArchiveItem> items = {
      file("a.txt", bytes_of("shared bytes\n")),
      file("b.txt", bytes_of("own bytes\n")),
      push(".."),
      file("evil.txt", bytes_of("outside\n")),
      pop(),
      file("gone.txt", bytes_of("past the end\n")),
      file("last.txt", bytes_of("last\n")),
  };
  ByteVector archive = build_archive(items);
  archive = with_entry_data(archive, 1, 16, 13);           // b.txt shares a.txt's bytes
  archive = with_entry_data(archive, 5, 0x10000000, 100);  // gone.txt runs past the end
  return archive;
}

// An image whose own name fits, and whose converter's name does not.
ByteVector long_image_name_archive() {
  return build_archive({file(std::string(250, 'n') + ".dat",
                             graphics_record(placed(picture_image(2, 2, 1, 0, 1), 1, 1))),
                        file("after.txt", bytes_of("after\n"))});
}

// An image set whose second member no converter takes: extraction writes the
// others and the set raw, and says so; repacking reads it quietly.
ByteVector failing_set_archive() {
  return build_archive({file("set.dat", composition_record({
                                            graphics_record(picture_image(3, 3, 1, 1, 1)),
                                            graphics_record_raw(2, 2, 7, 0, ByteVector(16, 1)),
                                            graphics_record(picture_image(2, 4, 2, 2, 2)),
                                        }))});
}

// Names Windows would not store as named: devices, a backslash that a name
// which is no CP932 hides, trailing dots and spaces, a stream. On Windows
// extraction skips them, and the lister must say so in the same words; on
// other hosts they are ordinary names.
ByteVector windows_names_archive() {
  return build_archive(
      {file("CON.txt", bytes_of("device\n")), file("CONOUT$", bytes_of("console\n")), push("d"),
       file("conin$.log", bytes_of("console\n")), pop(), file("COM0", bytes_of("port\n")),
       file("LPT0.x", bytes_of("port\n")), file("\xeb/b.txt", bytes_of("b\n")),
       file("\xeb\x5c"
            "b.txt",
            bytes_of("hidden separator\n")),
       file("\xeb\x5c.txt", bytes_of("hidden separator\n")),
       file("pic.", graphics_record(picture_image(3, 2, 1, 1, 4))),
       file("raw.", bytes_of("trailing dot\n")), push("dir. "),
       file("x", bytes_of("in a directory Windows renames\n")), pop(),
       file("a:b", bytes_of("stream\n")), file("kept.txt", bytes_of("kept\n"))});
}

// Names that differ only in case: one file where the file system ignores
// case (Windows), which the later entry wins, and two files elsewhere.
ByteVector case_only_names_archive() {
  return build_archive({
      file("readme.txt", bytes_of("the first\n")),
      file("Readme.TXT", bytes_of("the second, which a host that ignores case leaves\n")),
      file("\x82\x60.txt", bytes_of("full-width capital\n")),  // Ａ.txt
      file("\x82\x81.txt", bytes_of("full-width small\n")),    // ａ.txt
      file("face.dat", graphics_record(picture_image(3, 3, 1, 1, 2))),
      file("FACE.bmp", bytes_of("raw, over the image's file where case is ignored\n")),
      push("Dir"),
      file("in.txt", bytes_of("upper\n")),
      pop(),
      push("dir"),
      file("IN.txt", bytes_of("lower\n")),
      pop(),
  });
}

// Outputs of images that raw entries or other images overwrite, and a raw
// file an image's PNG would overwrite (extracted with --png) or leave
// (without).
ByteVector raw_over_image_archive() {
  return build_archive({
      file("pic.dat", graphics_record(picture_image(4, 3, 1, 2, 1))),
      file("pic.bmp", bytes_of("raw, over the image's file\n")),
      file("set.dat", composition_record({graphics_record(picture_image(3, 2, 2, 1, 4)),
                                          graphics_record(picture_image(2, 3, 0, 2, 5))})),
      file("set+001.bmp", bytes_of("raw, over the second member's file\n")),
      file("q.png", bytes_of("raw, which only a PNG of the image below overwrites\n")),
      file("q.dat", graphics_record(picture_image(2, 2, 0, 0, 3))),
      // An 8-bit image whose file a later 32-bit one overwrites.
      file("two.dat", graphics_record(picture_image(3, 3, 2, 1, 6))),
      file("two.pic", graphics_record(picture_image(5, 4, 0, 2, 8))),
  });
}

struct ArchiveCase {
  const char* name;
  ByteVector bytes;
};

void PrintTo(const ArchiveCase& c, std::ostream* out) {
  *out << c.name;
}

std::vector<ArchiveCase> archive_cases() {
  return {{"sample", sample_archive().bytes},
          {"every_kind", every_kind_archive()},
          {"skipped_and_shared", skipped_and_shared_archive()},
          {"long_image_name", long_image_name_archive()},
          {"failing_set_member", failing_set_archive()},
          {"windows_names", windows_names_archive()},
          {"case_only_names", case_only_names_archive()},
          {"raw_over_image", raw_over_image_archive()},
          {"empty", build_archive({})}};
}

// --- Running the programs -------------------------------------------------

struct Workspace {
  TempDir dir;
  // Writes a file, making the directories along its path.
  void write(const std::string& relative, const ByteVector& bytes) const {
    fs::create_directories((dir.path() / testing_support::utf8_path(relative)).parent_path());
    dir.write(relative, bytes);
  }
  std::string path(const std::string& relative) const {
    return testing_support::utf8_string(dir.path() / testing_support::utf8_path(relative));
  }
  ProgramResult extract(const std::string& archive, const std::string& into,
                        bool png = false) const {
    fs::create_directories(dir.path() / into);
    if (png) return run_quarvel({"--png", path(archive)}, path(into));
    return run_quarvel({path(archive)}, path(into));
  }
};

// The regular files below a directory, relative, with their bytes.
std::map<std::string, ByteVector> files_of(const fs::path& root) {
  std::map<std::string, ByteVector> files;
  if (!fs::exists(root)) return files;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (item.is_regular_file()) {
      files[testing_support::utf8_string(fs::relative(item.path(), root))] = read_file(item.path());
    }
  }
  return files;
}

bool ignores_case(const fs::path& dir) {
  std::ofstream(dir / "case_probe").put('x');
  return fs::exists(dir / "CASE_PROBE");
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> columns_of(const std::string& line) {
  std::vector<std::string> columns;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
    columns.push_back(line.substr(start, tab - start));
  }
  columns.push_back(line.substr(start));
  return columns;
}

// --- Properties on every archive ------------------------------------------

class EveryArchive : public testing::TestWithParam<ArchiveCase> {};

TEST_P(EveryArchive, RepackingTheExtractedTreeGivesTheArchiveBack) {
  Workspace work;
  work.write("a.qvx", GetParam().bytes);
  work.extract("a.qvx", "tree");

  const ProgramResult packed = run_quarvel_pack(
      {"--like", work.path("a.qvx"), work.path("tree"), work.path("a2.qvx")}, work.dir.str());
  EXPECT_EQ(packed.errors, "");
  EXPECT_EQ(packed.status, 0);
  EXPECT_EQ(work.dir.read("a2.qvx"), GetParam().bytes);
}

TEST_P(EveryArchive, RepackingTheTreeExtractedWithPngGivesTheArchiveBack) {
  Workspace work;
  work.write("a.qvx", GetParam().bytes);
  work.extract("a.qvx", "tree", true);

  const ProgramResult packed = run_quarvel_pack(
      {"--like", work.path("a.qvx"), work.path("tree"), work.path("a2.qvx")}, work.dir.str());
  EXPECT_EQ(packed.errors, "");
  EXPECT_EQ(packed.status, 0);
  EXPECT_EQ(work.dir.read("a2.qvx"), GetParam().bytes);
}

TEST_P(EveryArchive, ListingAgreesWithExtractionPathForPath) {
  Workspace work;
  work.write("a.qvx", GetParam().bytes);
  const ProgramResult extracted = work.extract("a.qvx", "tree");
  const ProgramResult listed = run_quarvel_list({work.path("a.qvx")}, work.dir.str());
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.errors, "");

  std::set<std::string> listed_paths;
  std::set<std::string> listed_skips;
  for (const std::string& line : lines_of(listed.output)) {
    const std::vector<std::string> columns = columns_of(line);
    ASSERT_GE(columns.size(), 3u) << line;
    if (columns[2].starts_with("skipped: ")) {
      listed_skips.insert(columns[0] + ": " + columns[2].substr(9) + ", skipped");
    } else {
      listed_paths.insert(columns[0]);
    }
  }
  std::set<std::string> written;
  for (const auto& [path, bytes] : files_of(work.dir.path() / "tree")) {
    written.insert(testing_support::as_shown(path));
  }
  // Where the file system ignores case, paths that differ only in case are
  // one file.
  if (ignores_case(work.dir.path())) {
    const auto folded = [](const std::set<std::string>& paths) {
      std::set<std::string> keys;
      for (const std::string& path : paths) keys.insert(folded_path_key(path));
      return keys;
    };
    EXPECT_EQ(folded(listed_paths), folded(written));
  } else {
    EXPECT_EQ(listed_paths, written);
  }

  // Every entry extraction skips is listed with extraction's own words.
  std::set<std::string> skip_lines;
  for (const std::string& line : lines_of(extracted.errors)) {
    if (line.ends_with(", skipped")) skip_lines.insert(line);
  }
  EXPECT_EQ(listed_skips, skip_lines);
}

TEST_P(EveryArchive, ASparseTreeOfUneditedFilesChangesNothing) {
  Workspace work;
  work.write("a.qvx", GetParam().bytes);
  work.extract("a.qvx", "tree");
  // Keep one file in three, as a translator keeps only what they touched.
  std::size_t kept = 0;
  for (const auto& [path, bytes] : files_of(work.dir.path() / "tree")) {
    if (kept++ % 3 != 0) fs::remove(work.dir.path() / "tree" / testing_support::utf8_path(path));
  }
  const ProgramResult packed = run_quarvel_pack(
      {"--like", work.path("a.qvx"), work.path("tree"), work.path("a2.qvx")}, work.dir.str());
  EXPECT_EQ(packed.status, 0) << packed.errors;
  EXPECT_EQ(work.dir.read("a2.qvx"), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Archives, EveryArchive, testing::ValuesIn(archive_cases()),
                         [](const auto& row) { return std::string(row.param.name); });

// --- Editing one file -------------------------------------------------------

// Flips the first pixel byte of a BMP file that quarvel wrote, and in a
// 32-bit one its alpha too: a pixel fully transparent before and after
// keeps its colour, so the edit makes it visible or hides it.
ByteVector with_first_pixel_flipped(ByteVector bmp) {
  const std::uint32_t pixel_offset = load_u32(bmp, 10).value();
  bmp.at(pixel_offset) ^= 0xFF;
  if (load_u16(bmp, 28).value() == 32) bmp.at(pixel_offset + 3) ^= 0xFF;
  return bmp;
}

struct EditCase {
  const char* name;
  const char* path;  // below the extracted tree
  bool image;        // a BMP: flip a pixel; otherwise new contents
  bool sparse;       // the tree holds only the edited file
};

void PrintTo(const EditCase& c, std::ostream* out) {
  *out << c.name;
}

class OneEdit : public testing::TestWithParam<EditCase> {};

TEST_P(OneEdit, ChangesOnlyThatEntryAndExtractsAsEdited) {
  const EditCase& c = GetParam();
  const ByteVector original = every_kind_archive();
  Workspace work;
  work.write("a.qvx", original);
  work.extract("a.qvx", "tree");
  const std::map<std::string, ByteVector> before = files_of(work.dir.path() / "tree");

  const ByteVector edited =
      c.image ? with_first_pixel_flipped(before.at(c.path)) : bytes_of("translated text\n");
  if (c.sparse) fs::remove_all(work.dir.path() / "tree");
  work.write(std::string("tree/") + c.path, edited);

  const ProgramResult packed = run_quarvel_pack(
      {"--like", work.path("a.qvx"), work.path("tree"), work.path("a2.qvx")}, work.dir.str());
  ASSERT_EQ(packed.status, 0) << packed.errors;
  EXPECT_EQ(packed.errors, "");

  // Extraction gives the edited file and every other output unchanged.
  work.extract("a2.qvx", "again");
  std::map<std::string, ByteVector> expected = before;
  expected[c.path] = edited;
  EXPECT_EQ(files_of(work.dir.path() / "again"), expected);

  // The table holds the same entries, and only one has other bytes.
  const std::vector<TableEntry> old_table = table_of(original);
  const std::vector<TableEntry> new_table = table_of(work.dir.read("a2.qvx"));
  ASSERT_EQ(new_table.size(), old_table.size());
  std::size_t changed = 0;
  for (std::size_t i = 0; i < old_table.size(); ++i) {
    EXPECT_EQ(new_table[i].name, old_table[i].name) << i;
    if (new_table[i].data != old_table[i].data) ++changed;
  }
  EXPECT_EQ(changed, 1u);
  EXPECT_EQ(load_u32(work.dir.read("a2.qvx"), 0).value(), load_u32(original, 0).value());
}

const EditCase kEdits[] = {
    {"raw_file", "readme.txt", false, false},
    {"raw_file_sparse", "readme.txt", false, true},
    {"duplicate_name_last_wins", "ソル/deep/er/x.txt", false, true},
    {"image_32bit_stored", "img/t0m0.bmp", true, false},
    {"image_24bit_run_length", "img/t1m1.bmp", true, true},
    {"image_8bit_back_reference", "img/t2m2.bmp", true, true},
    {"image_with_offsets", "img/sprite+x3y0.bmp", true, true},
    {"image_set_member", "img/set+001+x0y9.bmp", true, true},
    {"image_over_a_raw_file", "clash.bmp", true, true},
    {"inside_levels_left_open", "left/open/end.txt", false, true},
};

INSTANTIATE_TEST_SUITE_P(Edits, OneEdit, testing::ValuesIn(kEdits),
                         [](const auto& row) { return std::string(row.param.name); });

// An edit of a file two entries write goes to the entry whose output it is:
// the last one where the host ignores case (one file), its own elsewhere.
TEST(LikeRepack, AnEditOfACaseOnlyNameChangesTheEntryWhoseFileItIs) {
  Workspace work;
  const ByteVector original = case_only_names_archive();
  work.write("a.qvx", original);
  work.extract("a.qvx", "tree");
  // The one file keeps whichever spelling the host gives it.
  const std::map<std::string, ByteVector> extracted = files_of(work.dir.path() / "tree");
  const bool one_file = !extracted.contains("readme.txt") || !extracted.contains("Readme.TXT");
  const std::string listed = extracted.contains("readme.txt") ? "readme.txt" : "Readme.TXT";
  work.write("tree/readme.txt", bytes_of("edited\n"));

  const ProgramResult packed = run_quarvel_pack(
      {"-v", "--like", work.path("a.qvx"), work.path("tree"), work.path("a2.qvx")}, work.dir.str());
  EXPECT_EQ(packed.errors, "");
  EXPECT_EQ(packed.output,
            testing_support::as_shown("replaced " + work.path("tree") + "/" + listed + "\n"));
  std::vector<TableEntry> expected = table_of(original);
  expected[one_file ? 1 : 0].data = bytes_of("edited\n");
  const std::vector<TableEntry> repacked = table_of(work.dir.read("a2.qvx"));
  ASSERT_EQ(repacked.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(repacked[i].name, expected[i].name);
    EXPECT_EQ(repacked[i].data, expected[i].data) << expected[i].name;
  }
}

// -v names the file that was read: an edit saved as NAME.png, beside the
// NAME.bmp extraction wrote.
TEST(LikeRepack, VerboseNamesTheEditedPngItRead) {
  Workspace work;
  work.write("a.qvx",
             build_archive({file("pic.dat", graphics_record(picture_image(4, 3, 1, 2, 1)))}));
  work.write("b.qvx",
             build_archive({file("pic.dat", graphics_record(picture_image(4, 3, 1, 2, 7)))}));
  work.extract("a.qvx", "tree");
  work.extract("b.qvx", "other", true);
  fs::copy_file(work.dir.path() / "other/pic.png", work.dir.path() / "tree/pic.png");

  const ProgramResult packed = run_quarvel_pack(
      {"-v", "--like", work.path("a.qvx"), work.path("tree"), work.path("a2.qvx")}, work.dir.str());
  EXPECT_EQ(packed.errors, "");
  EXPECT_EQ(packed.output,
            testing_support::as_shown("replaced " + work.path("tree") + "/pic.png\n"));
  EXPECT_EQ(table_of(work.dir.read("a2.qvx"))[0].data, table_of(work.dir.read("b.qvx"))[0].data);
}

TEST(LikeRepack, FilesTheOriginalDoesNotHoldAreListedAndAddedWithAdd) {
  Workspace work;
  work.write("a.qvx", every_kind_archive());
  work.write("tree/readme.txt", bytes_of("top\n"));
  work.write("tree/new/日本.txt", bytes_of("added\n"));
  const ProgramResult listed_only = run_quarvel_pack(
      {"--like", work.path("a.qvx"), work.path("tree"), work.path("a2.qvx")}, work.dir.str());
  EXPECT_EQ(listed_only.status, 0);
  EXPECT_EQ(listed_only.errors,
            testing_support::as_shown(work.path("tree") + "/new/日本.txt: not in " +
                                      work.path("a.qvx") + ", left out (--add appends it)\n"));
  EXPECT_EQ(work.dir.read("a2.qvx"), every_kind_archive());

  const ProgramResult added = run_quarvel_pack(
      {"--add", "--like", work.path("a.qvx"), work.path("tree"), work.path("a3.qvx")},
      work.dir.str());
  EXPECT_EQ(added.status, 0);
  work.extract("a.qvx", "before");
  work.extract("a3.qvx", "after");
  std::map<std::string, ByteVector> expected = files_of(work.dir.path() / "before");
  expected["new/日本.txt"] = bytes_of("added\n");
  // Appended after levels the original leaves open, which are closed first.
  EXPECT_EQ(files_of(work.dir.path() / "after"), expected);
}

TEST(LikeRepack, MayReplaceTheOriginalItself) {
  Workspace work;
  work.write("a.qvx", sample_archive().bytes);
  work.write("tree/readme.txt", bytes_of("edited\n"));
  const ProgramResult packed = run_quarvel_pack(
      {"--like", work.path("a.qvx"), work.path("tree"), work.path("a.qvx")}, work.dir.str());
  ASSERT_EQ(packed.status, 0) << packed.errors;
  work.extract("a.qvx", "out");
  EXPECT_EQ(work.dir.read("out/readme.txt"), bytes_of("edited\n"));
  EXPECT_EQ(work.dir.read("out/data/config.ini"), bytes_of("[game]\ntitle=sample\n"));
  EXPECT_FALSE(fs::exists(work.path("a.qvx.part")));
}

// --- A new archive from a tree --------------------------------------------

ByteVector bmp_of(std::uint16_t bits, std::int32_t width, std::int32_t height, std::uint32_t seed) {
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) * bits / 8 + 3) & ~3u;
  ByteVector pixels(stride * static_cast<std::uint32_t>(height < 0 ? -height : height));
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = static_cast<std::uint8_t>((i * 7 + seed * 13) % 5 == 0 ? i : seed);
  }
  ByteVector table;
  if (bits == 8) {
    for (int i = 0; i < 256; ++i) {
      const ByteVector colour =
          bmp_colour(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                     static_cast<std::uint8_t>(i * 3));
      table.insert(table.end(), colour.begin(), colour.end());
    }
  }
  return bmp_file(width, height, bits, pixels, table);
}

void write_tree(const Workspace& work, const std::map<std::string, ByteVector>& files) {
  for (const auto& [path, bytes] : files) work.write(path, bytes);
}

TEST(TreePack, ExtractionRecreatesTheTree) {
  const std::map<std::string, ByteVector> files = {
    {"tree/readme.txt", bytes_of("hello\n")},
    {"tree/empty.bin", {}},
    {"tree/a.b.c", bytes_of("dots\n")},
    {"tree/データ/日本語.txt", bytes_of("konnichiwa\n")},
    {"tree/データ/ｶﾀｶﾅ/z.txt", bytes_of("half-width\n")},
    {"tree/データ/Z.txt", bytes_of("upper\n")},
    {"tree/sub/picture.bmp", bmp_of(24, 3, 2, 1)},  // without --images, a file like any
#if !defined(_WIN32)
    // Windows names are UTF-16: such bytes cannot name a file there.
    {"tree/sub/\xe9t\xe9.txt", bytes_of("neither UTF-8 nor CP932: kept as it is\n")},
#endif
  };
  Workspace work;
  write_tree(work, files);
  const ProgramResult packed =
      run_quarvel_pack({work.path("tree"), work.path("out.qvx")}, work.dir.str());
  ASSERT_EQ(packed.status, 0) << packed.errors;
  EXPECT_EQ(packed.errors, "");
  work.extract("out.qvx", "again");
  std::map<std::string, ByteVector> expected;
  for (const auto& [path, bytes] : files) expected[path.substr(5)] = bytes;
  EXPECT_EQ(files_of(work.dir.path() / "again"), expected);

  // Names in CP932, in each directory its files then its subdirectories,
  // each in byte order: packing again gives the same bytes.
  std::vector<std::string> names;
  for (const TableEntry& entry : table_of(work.dir.read("out.qvx"))) names.push_back(entry.name);
  std::vector<std::string> expected_names = {"a.b.c",
                                             "empty.bin",
                                             "readme.txt",
                                             ">sub",
                                             "picture.bmp",
                                             "\xe9t\xe9.txt",
                                             "<",
                                             ">\x83\x66\x81\x5b\x83\x5e",
                                             "Z.txt",
                                             "\x93\xfa\x96\x7b\x8c\xea.txt",
                                             ">\xb6\xc0\xb6\xc5",
                                             "z.txt",
                                             "<",
                                             "<"};
#if defined(_WIN32)
  std::erase(expected_names, "\xe9t\xe9.txt");
#endif
  EXPECT_EQ(names, expected_names);
  run_quarvel_pack({work.path("tree"), work.path("out2.qvx")}, work.dir.str());
  EXPECT_EQ(work.dir.read("out2.qvx"), work.dir.read("out.qvx"));
  EXPECT_EQ(load_u32(work.dir.read("out.qvx"), 0).value(), 0u);
}

// What a viewer shows: sizes and the colour and alpha of every pixel.
struct Pixels {
  std::uint32_t width = 0, height = 0;
  ByteVector rgba;
  bool operator==(const Pixels&) const = default;
};

Pixels pixels_of(const ByteVector& bmp) {
  const PictureRead read = decode_bmp_picture(bmp);
  EXPECT_TRUE(read.picture) << read.problem;
  if (!read.picture) return {};
  return {read.picture->width, read.picture->height, read.picture->rgba};
}

TEST(TreePack, WithImagesBmpFilesBecomeRecordsThatExtractToTheSamePixels) {
  const std::map<std::string, ByteVector> files = {
      {"tree/bg.bmp", bmp_of(24, 37, 23, 1)},
      {"tree/ui/icon+x16y32.bmp", bmp_of(32, 12, 12, 2)},
      {"tree/ui/index.bmp", bmp_of(8, 17, 9, 3)},
      {"tree/ui/upper.BMP", bmp_of(8, 3, 3, 3)},      // not the converter's name: kept raw
      {"tree/ui/two.dots.bmp", bmp_of(24, 3, 3, 3)},  // would extract as two.bmp: kept raw
      {"tree/ui/top_down.bmp", bmp_of(24, 5, -4, 4)},
      {"tree/ui/origin+x0y0.bmp", bmp_of(24, 2, 2, 5)},  // not how offsets are written: a name
      {"tree/ui/high.bmp", bmp_of(16, 4, 4, 6)},         // 16 bits: a 24-bit record
      {"tree/notes.txt", bytes_of("text\n")},
  };
  Workspace work;
  write_tree(work, files);
  const ProgramResult packed =
      run_quarvel_pack({"--images", work.path("tree"), work.path("out.qvx")}, work.dir.str());
  ASSERT_EQ(packed.status, 0) << packed.errors;
  work.extract("out.qvx", "again");
  const std::map<std::string, ByteVector> again = files_of(work.dir.path() / "again");
  ASSERT_EQ(again.size(), files.size());
  for (const auto& [path, bytes] : files) {
    SCOPED_TRACE(path);
    const std::string relative = path.substr(5);
    ASSERT_TRUE(again.contains(relative));
    const bool record = relative.ends_with(".bmp") && relative != "ui/two.dots.bmp";
    if (record) {
      EXPECT_EQ(pixels_of(again.at(relative)), pixels_of(bytes));
    } else {
      EXPECT_EQ(again.at(relative), bytes);
    }
  }
  // The record is named without its extension.
  const std::vector<TableEntry> table = table_of(work.dir.read("out.qvx"));
  EXPECT_EQ(table[0].name, "bg");
}

// A file named as an image that gives no picture is refused as --like
// refuses it, never stored as it is: all of them in one run, and no output.
TEST(TreePack, WithImagesRefusesEveryImageFileThatDoesNotDecode) {
  std::vector<std::uint8_t> png;
  const ByteVector pixels = picture_pixels(37, 23, 1, 1);
  ASSERT_TRUE(encode_png(pixels, 37, 23, 3, 0, nullptr, png));
  png.resize(100);
  ByteVector bmp = bmp_of(24, 37, 23, 1);
  bmp.resize(60);
  Workspace work;
  write_tree(work, {{"tree/cut.png", png},
                    {"tree/empty.png", {}},
                    {"tree/two.dots.png", {}},  // would extract elsewhere: a file like any
                    {"tree/notes.txt", bytes_of("text\n")},
                    {"tree/ui/cut.bmp", bmp}});
  const ProgramResult packed = run_quarvel_pack({"--images", "tree", "out.qvx"}, work.dir.str());
  EXPECT_EQ(packed.status, testing_support::kExitFailure);
  EXPECT_EQ(packed.errors,
            testing_support::as_shown(
                "tree/cut.png: PNG file cut short: save it again as PNG or as an uncompressed BMP, "
                "refused\n"
                "tree/empty.png: neither a BMP nor a PNG file: save it as PNG or BMP, refused\n"
                "tree/ui/cut.bmp: truncated BMP file (the pixel array runs past its end): save it "
                "again as PNG or as an uncompressed BMP, refused\n"));
  EXPECT_FALSE(fs::exists(work.dir.path() / "out.qvx"));
}

}  // namespace
}  // namespace quarvel
