// Which file of a tree an output path lands on, on a host that keeps case
// and on one that ignores it (simulated: there two paths are one file when
// their folded keys match).
#include "pack/tree_file_index.h"

#include <gtest/gtest.h>

#include "names/folded_path.h"

namespace quarvel {
namespace {

struct IndexCase {
  const char* output;
  std::optional<std::string> keeping_case;
  std::optional<std::string> ignoring_case;
};

TEST(TreeFileIndex, FindsTheFileAnOutputOpens) {
  const std::vector<std::string> files = {"readme.txt", "Readme.TXT.bak", "Dir/in.txt",
                                          "\xef\xbd\x81.txt"};
  const TreeFileIndex index(files);
  const TreeFileIndex::SameFile keeps_case = [](const std::string& a, const std::string& b) {
    return a == b;
  };
  const TreeFileIndex::SameFile ignores_case = [](const std::string& a, const std::string& b) {
    return folded_path_key(a) == folded_path_key(b);
  };
  const IndexCase cases[] = {
      {"readme.txt", "readme.txt", "readme.txt"},
      {"Readme.TXT", std::nullopt, "readme.txt"},
      {"dir/IN.txt", std::nullopt, "Dir/in.txt"},
      {"Dir//./in.txt", std::nullopt, "Dir/in.txt"},
      {"\xef\xbc\xa1.txt", std::nullopt, "\xef\xbd\x81.txt"},  // Ａ.txt for ａ.txt
      {"readme.txt.bak", std::nullopt, "Readme.TXT.bak"},
      {"missing.txt", std::nullopt, std::nullopt},
  };
  for (const IndexCase& c : cases) {
    EXPECT_EQ(index.file_at(c.output, keeps_case), c.keeping_case) << c.output;
    EXPECT_EQ(index.file_at(c.output, ignores_case), c.ignoring_case) << c.output;
  }
}

// The key only narrows the search: a listed file of the same key that is
// not the same file (a host that folds fewer characters) is not taken.
TEST(TreeFileIndex, TakesOnlyAFileTheHostOpens) {
  const std::vector<std::string> files = {"a/x.txt", "A/x.txt"};
  const TreeFileIndex index(files);
  const auto only_upper = [](const std::string&, const std::string& b) { return b == "A/x.txt"; };
  EXPECT_EQ(index.file_at("a/X.txt", only_upper), "A/x.txt");
  EXPECT_EQ(index.file_at("a/X.txt", [](const std::string&, const std::string&) { return false; }),
            std::nullopt);
}

}  // namespace
}  // namespace quarvel
