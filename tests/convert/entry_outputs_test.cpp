// The stem every image output of an entry starts with, and the characters
// converters add to it: what lets a pattern run pass over an entry without
// reading its headers.
#include "convert/entry_outputs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "convert/composition_converter.h"
#include "convert/graphics_converter.h"

namespace quarvel {
namespace {

TEST(ConverterNameCharacters, HoldEverythingTheConvertersAdd) {
  std::vector<std::string> suffixes;
  for (const ImageFileType type : {ImageFileType::bmp, ImageFileType::png}) {
    for (const std::uint32_t member : {0u, 1u, 999u, 65535u}) {
      for (const auto& [x, y] : {std::pair{0, 0}, {4, 8}, {65535, 0}, {0, 65535}}) {
        const OutputName base = composition_member_base("stem", member);
        suffixes.push_back(graphics_output_name(base, static_cast<std::uint16_t>(x),
                                                static_cast<std::uint16_t>(y), type)
                               .suffix);
        suffixes.push_back(graphics_output_name(OutputName("stem"), static_cast<std::uint16_t>(x),
                                                static_cast<std::uint16_t>(y), type)
                               .suffix);
      }
    }
  }
  for (const std::string& suffix : suffixes) {
    ASSERT_FALSE(suffix.empty());
    // The first is no second byte of a Shift-JIS character.
    EXPECT_TRUE(suffix[0] == '+' || suffix[0] == '.') << suffix;
    for (const char c : suffix) {
      EXPECT_NE(kConverterNameCharacters.find(c), std::string_view::npos) << suffix;
    }
  }
}

struct StemCase {
  const char* archive_path;
  std::string host_path;
  std::optional<std::string> stem;
};

TEST(ConvertedNameStem, IsTheHostPathWithoutAnAsciiExtension) {
  const std::vector<StemCase> cases = {
      {"d/a.gfx", "d/a.gfx", "d/a"},
      {"d/a", "d/a", "d/a"},
      {"d.x/a", "d.x/a", "d.x/a"},  // the dot of a directory
      {"d/a.b.c", "d/a.b.c", "d/a.b"},
      {"\x89\xe6.gfx", "\xe7\x94\xbb.gfx", "\xe7\x94\xbb"},
      {"a.\x89\xe6", "a.\xe7\x94\xbb", std::nullopt},  // an extension outside ASCII
      // A second byte 0x5C ends a component for the converters' naming:
      // they add to the whole name.
      {"a.\x83\x5c", "a.\xe3\x82\xbd", "a.\xe3\x82\xbd"},
  };
  for (const StemCase& c : cases) {
    const std::optional<std::string_view> stem = converted_name_stem(c.archive_path, c.host_path);
    EXPECT_EQ(stem ? std::optional<std::string>(*stem) : std::nullopt, c.stem) << c.archive_path;
  }
}

}  // namespace
}  // namespace quarvel
