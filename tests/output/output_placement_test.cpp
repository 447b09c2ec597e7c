#include "output/output_placement.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/host.h"

namespace quarvel {
namespace {

std::string utf8(std::u8string_view text) {
  return std::string(text.begin(), text.end());
}

struct PlacementCase {
  const char* name;
  std::string path;
  std::optional<SkipReason> skip;
  bool reduced_absolute;
  std::string host_path;  // where it goes, or (leaving the directory) what the message shows
};

void PrintTo(const PlacementCase& c, std::ostream* out) {
  *out << c.name;
}

class PlaceOutputTest : public testing::TestWithParam<PlacementCase> {};

// With a POSIX host's rules, on every host; the limits of a Windows host
// are the next table's.
TEST_P(PlaceOutputTest, DecidesWhereAnOutputGoes) {
  const PlacementCase& c = GetParam();
  const OutputPlacement placement = place_output(c.path, host::NameRules::posix);
  EXPECT_EQ(placement.skip, c.skip);
  EXPECT_EQ(placement.reduced_absolute, c.reduced_absolute);
  EXPECT_EQ(placement.host_path, c.host_path);
}

std::string levels(int count, std::size_t length) {
  std::string path;
  for (int i = 0; i < count; ++i) path += std::string(length, 'd') + "/";
  return path;
}

std::string katakana_levels(int count, bool host_form) {
  std::string level;
  for (int i = 0; i < 85; ++i) level += host_form ? utf8(u8"ｱ") : "\xb1";
  std::string path;
  for (int i = 0; i < count; ++i) path += level + "/";
  return path;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PlaceOutputTest,
    testing::Values(PlacementCase{"PlainPath", "a\\b/c.txt", std::nullopt, false, "a/b/c.txt"},
                    PlacementCase{"ShiftJisNamesInUtf8", "\x89\xe6\x91\x9c\\\x83\x5c.bmp",
                                  std::nullopt, false, utf8(u8"画像/ソ.bmp")},
                    PlacementCase{"AbsoluteMadeRelative", "C:\\x\\y", std::nullopt, true, "x/y"},
                    PlacementCase{"ParentReferenceLeaves", "a\\..\\b",
                                  SkipReason::leaves_working_directory, false, "a/../b"},
                    PlacementCase{"PathAtTheLimit", levels(16, 240) + std::string(239, 'n'),
                                  std::nullopt, false, levels(16, 240) + std::string(239, 'n')},
                    PlacementCase{"PathOneByteTooLong", levels(16, 240) + std::string(240, 'n'),
                                  SkipReason::path_too_long, false,
                                  levels(16, 240) + std::string(240, 'n')},
                    // Half-width katakana take one byte in the archive and three on the
                    // host: 16 levels of 85 are 1376 bytes here and 4096 there.
                    PlacementCase{"HostFormPassesTheLimit", katakana_levels(16, false) + "x",
                                  SkipReason::path_too_long, false,
                                  katakana_levels(16, true) + "x"},
                    PlacementCase{"NameAtTheLimit", std::string(255, 'n'), std::nullopt, false,
                                  std::string(255, 'n')},
                    PlacementCase{"NameOneByteTooLong", "d/" + std::string(256, 'n'),
                                  SkipReason::name_too_long, false, "d/" + std::string(256, 'n')},
                    PlacementCase{"LevelTooLong", std::string(256, 'd') + "/x",
                                  SkipReason::name_too_long, false, std::string(256, 'd') + "/x"},
                    // 86 katakana are 258 bytes in UTF-8.
                    PlacementCase{"HostNamePassesTheLimit", std::string(86, '\xb1'),
                                  SkipReason::name_too_long, false,
                                  [] {
                                    std::string a;
                                    for (int i = 0; i < 86; ++i) a += utf8(u8"ｱ");
                                    return a;
                                  }()}),
    [](const testing::TestParamInfo<PlacementCase>& row) { return std::string(row.param.name); });

// What each host counts of a path and of each name in it: bytes of UTF-8 on
// a POSIX host (4095 a path, 255 a name), UTF-16 units on Windows (32767 a
// path, 255 a name). Kanji are two bytes in the archive, three in UTF-8 and
// one unit in UTF-16.
struct LimitCase {
  const char* name;
  std::string path;  // in the archive
  std::optional<SkipReason> posix;
  std::optional<SkipReason> windows;
};

void PrintTo(const LimitCase& c, std::ostream* out) {
  *out << c.name;
}

std::string kanji(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "\x8a\xbf";  // 漢
  return text;
}

// `count` levels of `level` and a separator each.
std::string levels_of(int count, const std::string& level) {
  std::string path;
  for (int i = 0; i < count; ++i) path += level + "\\";
  return path;
}

class NameLimitsTest : public testing::TestWithParam<LimitCase> {};

TEST_P(NameLimitsTest, CountWhatTheHostCounts) {
  const LimitCase& c = GetParam();
  EXPECT_EQ(place_output(c.path, host::NameRules::posix).skip, c.posix) << "POSIX";
  EXPECT_EQ(place_output(c.path, host::NameRules::windows).skip, c.windows) << "Windows";
}

INSTANTIATE_TEST_SUITE_P(
    Limits, NameLimitsTest,
    testing::Values(
        LimitCase{"NameOf255Units", std::string(255, 'n'), std::nullopt, std::nullopt},
        LimitCase{"NameOf256Units", std::string(256, 'n'), SkipReason::name_too_long,
                  SkipReason::name_too_long},
        // 256 bytes of UTF-8, 88 units.
        LimitCase{"KanjiNameOf88Units", kanji(84) + ".txt", SkipReason::name_too_long,
                  std::nullopt},
        LimitCase{"KanjiNameOf255Units", kanji(251) + ".txt", SkipReason::name_too_long,
                  std::nullopt},
        LimitCase{"KanjiNameOf256Units", kanji(252) + ".txt", SkipReason::name_too_long,
                  SkipReason::name_too_long},
        LimitCase{"KanjiLevelOf256Units", kanji(256) + "\\x", SkipReason::name_too_long,
                  SkipReason::name_too_long},
        // 11 levels of 130 kanji: 4301 bytes, 1441 units.
        LimitCase{"KanjiPathOf1441Units", levels_of(11, kanji(130)) + "x",
                  SkipReason::path_too_long, std::nullopt},
        // 127 levels of 255 characters and a name of 255: 32767 units.
        LimitCase{"PathOf32767Units", levels_of(127, std::string(255, 'd')) + std::string(255, 'n'),
                  SkipReason::path_too_long, std::nullopt},
        LimitCase{"PathOf32768Units",
                  levels_of(127, std::string(255, 'd')) + std::string(253, 'n') + "\\nn",
                  SkipReason::path_too_long, SkipReason::path_too_long}),
    [](const testing::TestParamInfo<LimitCase>& row) { return std::string(row.param.name); });

// The rules of a Windows host, which hold on every host: names the file
// system would take for a device, a stream of another file or another name.
struct WindowsPlacementCase {
  const char* name;
  std::string path;
  std::optional<SkipReason> skip;
  std::string host_path;
  // The raw write of a path that is placed: a converter's name made from it
  // is judged on its own.
  std::optional<SkipReason> raw_skip = std::nullopt;
};

void PrintTo(const WindowsPlacementCase& c, std::ostream* out) {
  *out << c.name;
}

class PlaceOutputUnderWindowsRulesTest : public testing::TestWithParam<WindowsPlacementCase> {};

TEST_P(PlaceOutputUnderWindowsRulesTest, SkipsWhatWindowsWouldNotStoreAsNamed) {
  const WindowsPlacementCase& c = GetParam();
  const OutputPlacement placement = place_output(c.path, host::NameRules::windows);
  EXPECT_EQ(placement.skip, c.skip);
  EXPECT_EQ(placement.raw_skip, c.raw_skip);
  EXPECT_EQ(placement.host_path, c.host_path);
  // A POSIX host stores all of these as named.
  if (c.skip != SkipReason::leaves_working_directory) {
    const OutputPlacement posix = place_output(c.path, host::NameRules::posix);
    EXPECT_EQ(posix.skip, std::nullopt);
    EXPECT_EQ(posix.raw_skip, std::nullopt);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PlaceOutputUnderWindowsRulesTest,
    testing::Values(
        WindowsPlacementCase{"PlainPath", "docs\\readme.txt", std::nullopt, "docs/readme.txt"},
        WindowsPlacementCase{"DeviceName", "CON", SkipReason::windows_device_name, "CON"},
        WindowsPlacementCase{"DeviceWithExtensionInADirectory", "docs\\aux.txt",
                             SkipReason::windows_device_name, "docs/aux.txt"},
        WindowsPlacementCase{"DeviceAsADirectory", "lpt1\\x.bin", SkipReason::windows_device_name,
                             "lpt1/x.bin"},
        WindowsPlacementCase{"AlternateDataStream", "readme.txt:hidden",
                             SkipReason::windows_reserved_character, "readme.txt:hidden"},
        WindowsPlacementCase{"ReservedCharacter", "a\\b?.txt",
                             SkipReason::windows_reserved_character, "a/b?.txt"},
        WindowsPlacementCase{"DeviceInADirectoryWithoutExtension", "d\\CONOUT$",
                             SkipReason::windows_device_name, "d/CONOUT$"},
        WindowsPlacementCase{"ConsoleInputWithExtension", "conin$.txt",
                             SkipReason::windows_device_name, "conin$.txt"},
        WindowsPlacementCase{"PortZero", "COM0", SkipReason::windows_device_name, "COM0"},
        WindowsPlacementCase{"PrinterPortZeroAsADirectory", "LPT0.d\\x",
                             SkipReason::windows_device_name, "LPT0.d/x"},
        WindowsPlacementCase{"DirectoryWithTrailingDot", "name.\\x",
                             SkipReason::windows_trailing_dot_or_space, "name./x"},
        WindowsPlacementCase{"DirectoryWithTrailingSpace", "a\\name \\x",
                             SkipReason::windows_trailing_dot_or_space, "a/name /x"},
        // A converter's name ends otherwise ("name.bmp"); only the raw write
        // would lose the dot or space.
        WindowsPlacementCase{"NameWithTrailingDot", "x\\name.", std::nullopt, "x/name.",
                             SkipReason::windows_trailing_dot_or_space},
        WindowsPlacementCase{"NameWithTrailingSpace", "x\\name ", std::nullopt, "x/name ",
                             SkipReason::windows_trailing_dot_or_space},
        // Without its dots Windows opens the device.
        WindowsPlacementCase{"DeviceWithTrailingDots", "con..", SkipReason::windows_device_name,
                             "con..", SkipReason::windows_trailing_dot_or_space},
        // The drive prefix goes first, so its colon is no stream.
        WindowsPlacementCase{"DrivePrefixIsReducedNotSkipped", "C:\\x\\y", std::nullopt, "x/y"},
        // Containment decides before the names do.
        WindowsPlacementCase{"ParentReferenceStillLeaves", "con\\..\\x",
                             SkipReason::leaves_working_directory, "con/../x"},
        // ポ ends in 0x7C, the byte of "|", which the decoded name does not hold.
        WindowsPlacementCase{"SecondByteLikeAPipe", "\x83\x7C.txt", std::nullopt, utf8(u8"ポ.txt")},
        // A name that is no CP932 is Latin-1 there, and its "|" is one.
        WindowsPlacementCase{"PipeInANameThatDoesNotDecode", "\x80|x",
                             SkipReason::windows_reserved_character, "\u0080|x"},
        // 0x5C after a first byte is no separator; the pair does not decode,
        // and in Latin-1 it is a backslash, which Windows takes for one.
        WindowsPlacementCase{"BackslashInANameThatDoesNotDecode", "\xeb\x5c.txt",
                             SkipReason::windows_reserved_character, utf8(u8"ë\\.txt")},
        WindowsPlacementCase{"BackslashBeforeAnotherEntrysName",
                             "\xeb\x5c"
                             "b.txt",
                             SkipReason::windows_reserved_character, utf8(u8"ë\\b.txt")},
        WindowsPlacementCase{"BackslashInADirectoryThatDoesNotDecode", "\xeb\x5c\\x",
                             SkipReason::windows_reserved_character, utf8(u8"ë\\/x")}),
    [](const testing::TestParamInfo<WindowsPlacementCase>& row) {
      return std::string(row.param.name);
    });

// The placer reuses the directory of the path before; every field must be
// what the whole path's placement says. Consecutive paths share growing and
// shrinking directories, built from the pieces where containment, the
// Shift-JIS reading and the limits turn: separators that are second bytes,
// drive prefixes, "..", names that do not decode, overlong names and paths.
TEST(OutputPlacer, PlacesAsTheWholePathDoes) {
  const std::vector<std::string> pieces = {"a",
                                           "bc",
                                           "/",
                                           "\\",
                                           "..",
                                           ".",
                                           "C:",
                                           "\x81",
                                           "\x83\x5c",
                                           "\xb1",
                                           "\x80",
                                           "con",
                                           "name.",
                                           "x:y",
                                           std::string(200, 'n'),
                                           std::string(1500, 'd') + "/"};
  std::mt19937 random(26);
  for (const host::NameRules rules : {host::NameRules::posix, host::NameRules::windows}) {
    OutputPlacer placer(rules);
    std::string path;
    for (int round = 0; round < 4000; ++round) {
      // Keep the directory, a shorter part or nothing, then add pieces.
      const std::size_t keep = random() % 3;
      if (keep == 0) {
        path.clear();
      } else {
        const std::size_t cut = keep == 1 ? path.find_last_of("/\\") : random() % (path.size() + 1);
        path.resize(cut == std::string::npos ? 0 : std::min(path.size(), cut + 1));
      }
      for (std::size_t added = random() % 4 + 1; added > 0; --added) {
        path += pieces[random() % pieces.size()];
      }
      const OutputPlacement expected = place_output(path, rules);
      const OutputPlacement placed = placer.place(path);
      ASSERT_EQ(placed.skip, expected.skip) << path;
      ASSERT_EQ(placed.raw_skip, expected.raw_skip) << path;
      ASSERT_EQ(placed.reduced_absolute, expected.reduced_absolute) << path;
      ASSERT_EQ(placed.archive_path, expected.archive_path) << path;
      ASSERT_EQ(placed.host_path, expected.host_path) << path;
    }
  }
}

}  // namespace
}  // namespace quarvel
