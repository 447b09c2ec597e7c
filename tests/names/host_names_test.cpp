#include "names/host_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "text/directory_separators.h"

namespace quarvel {
namespace {

std::string utf8(std::u8string_view text) {
  return std::string(text.begin(), text.end());
}

struct HostName {
  const char* label;
  std::string archive;
  std::string host;
  // Where a Windows host differs: components that do not decode become
  // Latin-1 characters there instead of keeping their bytes.
  std::string windows_host = host;
};

void PrintTo(const HostName& c, std::ostream* out) {
  *out << testing::PrintToString(c.archive);
}

class ArchivePathToHostTest : public testing::TestWithParam<HostName> {};

TEST_P(ArchivePathToHostTest, MapsSeparatorsAndNames) {
  const HostName& c = GetParam();
  EXPECT_EQ(archive_path_to_host(c.archive, host::NameRules::posix), c.host);
  EXPECT_EQ(archive_path_to_host(c.archive, host::NameRules::windows), c.windows_host);
  const std::string& own = host::name_rules() == host::NameRules::windows ? c.windows_host : c.host;
  // Without rules given, the host's own apply.
  EXPECT_EQ(archive_path_to_host(c.archive), own);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ArchivePathToHostTest,
    testing::Values(HostName{"Empty", "", ""},
                    HostName{"BackslashAndSlash", "a\\b/c.txt", "a/b/c.txt"},
                    HostName{"LeadingBackslash", "\\x", "/x"},
                    HostName{"DoubledAndTrailingBackslash", "a\\\\b\\", "a//b/"},
                    HostName{"TildeKept", "~/a\\", "~/a/"},
                    // A backslash that is the second byte of a character splits nothing.
                    HostName{"SecondByteBackslashSplitsNothing", "\x83\x5C\\\x95\x5C.bmp",
                             utf8(u8"ソ/表.bmp")},
                    HostName{"DashesAndKatakana", "\x81\x5C\x83\x5C\\\x81\x5C", utf8(u8"―ソ/―")},
                    HostName{"HalfWidthKatakana", "\xB1\xB2\\\xDF.txt", utf8(u8"ｱｲ/ﾟ.txt")},
                    HostName{"UserDefinedArea", "\xF0\x40/\xF0\x41", utf8(u8"\uE000/\uE001")},
                    // 0xF0 starts a character of the code page but hides no separator in
                    // archive names: the backslash splits, and the lone byte stays.
                    HostName{"F0BeforeBackslashSplits", "\xF0\x5C", "\xF0/", "\u00F0/"},
                    HostName{"LoneF0ThenUserArea", "\xF0\\\xF0\x40", "\xF0/" + utf8(u8"\uE000"),
                             "\u00F0/" + utf8(u8"\uE000")},
                    // Components that do not decode keep every byte (Windows: as Latin-1
                    // characters); the others still decode.
                    HostName{"UndecodableComponentKeepsItsBytes",
                             "\x80"
                             "abc\\d",
                             "\x80"
                             "abc/d",
                             "\u0080abc/d"},
                    HostName{"SeveralUndecodableComponents", "ok\\\xA0\\\xFD\xFE\xFF\\end",
                             "ok/\xA0/\xFD\xFE\xFF/end", "ok/\u00A0/\u00FD\u00FE\u00FF/end"},
                    HostName{"UndecodableThenDecodable", "\x83\x41\xFF\\\x83\x41",
                             "\x83\x41\xFF/" + utf8(u8"ア"), "\u0083A\u00FF/" + utf8(u8"ア")},
                    HostName{"LeadByteAtTheEnd", "dir\\\x83", "dir/\x83", "dir/\u0083"},
                    // The "/" behind a lead byte is inside the component, which then does
                    // not decode.
                    HostName{"SlashBehindALeadByte", "\x83/x\\\x82\xA0", "\x83/x/" + utf8(u8"あ"),
                             "\u0083/x/" + utf8(u8"あ")}),
    [](const testing::TestParamInfo<HostName>& row) { return std::string(row.param.label); });

TEST(ArchivePathToHostTest, DirectoryMapsToAPrefixOfItsPath) {
  // Directory creation maps each directory on its own and relies on this.
  const std::string paths[] = {
      "a\\b/c.txt",
      "\x83\x5C\\\x95\x5C\\x\\\xB1.bmp",
      "\x80\\\x83\x41\\\xF0\\\\ok\\\x83",
      "\x83/\\\xFD\\\xF0\x40\\z",
      "/\\//x",
  };
  for (const std::string& path : paths) {
    const std::string host = archive_path_to_host(path);
    std::vector<std::size_t> separators;
    for_each_directory_separator(path, [&](std::size_t at) { separators.push_back(at); });
    for (std::size_t separator : separators) {
      const std::string directory = archive_path_to_host(path.substr(0, separator + 1));
      EXPECT_EQ(host.substr(0, directory.size()), directory) << testing::PrintToString(path);
      EXPECT_EQ(directory.back(), '/') << testing::PrintToString(path);
    }
  }
}

}  // namespace
}  // namespace quarvel
