// Patterns noted path after path: reading a path's directory once for the
// paths that follow in it must select what matching each whole path does.
#include "output/output_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "names/path_pattern.h"

namespace quarvel {
namespace {

TEST(OutputSelection, NotingInSequenceSelectsAsEachWholePathMatches) {
  const std::vector<std::string> patterns = {"docs", "d*/b/*.txt", "**/x", "a/[!b]*/c", "日/?"};
  // Siblings, a directory and what it holds, a step down and back up, a
  // name that is a prefix of a directory, paths without a directory.
  const std::vector<std::string> paths = {
      "docs/readme.txt", "docs/a/b", "docs",  "dir/b/a.txt", "dir/b/x", "dir/b/c/x", "dir/b/y.txt",
      "dir/bb/y.txt",    "a/b/c",    "a/c/c", "a/c/cc",      "a/c",     "x",         "日/本",
      "日/本本",         "日本/x",   "",      "/x",          "docsx/y"};
  OutputSelection selection(patterns);
  std::vector<char> matched(patterns.size(), 0);
  for (const std::string& path : paths) {
    bool expected = false;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
      if (!PathPattern(patterns[i]).matches(path)) continue;
      expected = true;
      matched[i] = 1;
    }
    EXPECT_EQ(selection.note(path), expected) << path;
  }
  std::vector<std::string> unmatched;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (!matched[i]) unmatched.push_back(patterns[i]);
  }
  EXPECT_EQ(selection.unmatched(), unmatched);
}

}  // namespace
}  // namespace quarvel
