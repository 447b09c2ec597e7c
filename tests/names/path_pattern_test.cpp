// Patterns against paths: one row per rule, matching and not.
#include "names/path_pattern.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarvel {
namespace {

struct PatternCase {
  const char* pattern;
  const char* path;
  bool matches;
};

TEST(PathPattern, ShellRulesOverComponents) {
  const std::vector<PatternCase> cases = {
      {"a.txt", "a.txt", true},
      {"a.txt", "b/a.txt", false},
      {"*.txt", "a.txt", true},
      {"*.txt", "d/a.txt", false},  // a star stays in its component
      {"d/*", "d/a.txt", true},
      {"*", "", true},
      {"?.bin", "x.bin", true},
      {"?.bin", "xy.bin", false},
      {"?", "/", false},
      {"?.txt", "日.txt", true},  // one character, not one byte
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[!a-c]x", "dx", true},
      {"[^a]x", "ax", false},
      {"[]]", "]", true},
      {"[/]", "/", false},
      {"[ab", "[ab", true},  // no closing bracket: ordinary characters
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"**/*.bmp", "a.bmp", true},  // "**/" may stand for no directory
      {"**/*.bmp", "a/b/c.bmp", true},
      {"a/**/c", "a/c", true},
      {"a/**/c", "a/x/y/c", true},
      {"a/**", "a/x/y", true},
      {"a**z", "ab/cz", true},
      {"**", "anything/at/all", true},
      {"docs", "docs/readme.txt", true},  // a directory takes what it holds
      {"docs/", "docs/readme.txt", true},
      {"doc", "docs/readme.txt", false},
      {"d*", "docs/readme.txt", true},
      {"", "a", false},
      {"\x80?", "\x80z", true},  // bytes that are no UTF-8 stand for themselves
      {"\x80", "\x81", false},
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(PathPattern(c.pattern).matches(c.path), c.matches)
        << "'" << c.pattern << "' against '" << c.path << "'";
  }
}

TEST(PathPattern, BackslashSeparatesWhereTheHostSaysSo) {
  EXPECT_TRUE(PathPattern("gfx\\*.bmp", true).matches("gfx/a.bmp"));
  EXPECT_FALSE(PathPattern("gfx\\*.bmp", false).matches("gfx/a.bmp"));
  EXPECT_TRUE(PathPattern("gfx\\*.bmp", false).matches("gfx*.bmp"));
}

// Many stars against a long path that almost matches: the automaton reads
// each character once, where backtracking would take exponential time.
TEST(PathPattern, ManyStarsStayLinear) {
  const std::string path(4000, 'a');
  EXPECT_FALSE(PathPattern("*a*a*a*a*a*a*a*a*a*a*a*a*b").matches(path));
  EXPECT_FALSE(PathPattern("**a**a**a**a**a**a**b").matches(path));
}

// What a converter may add to a name ("+001+x4y8.bmp"): whether a pattern
// could still match once a stem is read. Never "no" where a name could match.
TEST(PathPattern, MayMatchWithTheCharactersAConverterAdds) {
  constexpr std::string_view kAdded = "+0123456789xy.bmpng";
  const std::vector<PatternCase> cases = {
      {"**/nomatch", "d/icons", false},
      {"**/*.txt", "d/icons", false},
      {"d/icons+001.bmp", "d/icons", true},
      {"d/icons+*", "d/icons", true},
      {"**/*.png", "d/icons", true},
      {"d/icons", "d/icons", true},     // the image's own name
      {"d/icon", "d/icons", false},     // passed already
      {"d/*/x.bmp", "d/icons", false},  // no "/" is added
      {"d", "d/icons", true},           // the directory matched
      {"d/icons[+]x*", "d/icons", true},
      {"d/?cons?bmp", "d/icons", true},
      {"d/icons日", "d/icons", false},
  };
  for (const PatternCase& c : cases) {
    const PathPattern pattern(c.pattern);
    PathPattern::Progress progress = pattern.start();
    pattern.read(progress, c.path);
    EXPECT_EQ(pattern.may_match_with(progress, kAdded), c.matches)
        << "'" << c.pattern << "' after '" << c.path << "'";
  }
}

}  // namespace
}  // namespace quarvel
