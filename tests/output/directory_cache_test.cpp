#include "output/directory_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quarvel {
namespace {

using Node = DirectoryCache::Node;

TEST(DirectoryCacheTest, KnowsEachNameInsideItsOwnParentOnly) {
  DirectoryCache cache;
  const Node a = cache.add(DirectoryCache::kRoot, "a");
  const Node ab = cache.add(a, "b");
  Node found = 0;
  EXPECT_TRUE(cache.find(DirectoryCache::kRoot, "a", found));
  EXPECT_EQ(found, a);
  EXPECT_TRUE(cache.find(a, "b", found));
  EXPECT_EQ(found, ab);
  // "b" at the top, or "a" below "a", is another directory.
  EXPECT_FALSE(cache.find(DirectoryCache::kRoot, "b", found));
  EXPECT_FALSE(cache.find(a, "a", found));
  // Names are bytes: no prefix or case folding.
  EXPECT_FALSE(cache.find(DirectoryCache::kRoot, "A", found));
  EXPECT_FALSE(cache.find(a, "bb", found));
}

TEST(DirectoryCacheTest, StartsOverPastItsBudgetAndNeverReusesANode) {
  // A budget of a few kilobytes against thousands of directories: the cache
  // must forget, and what it forgot must not come back as another directory.
  DirectoryCache cache(4096);
  std::vector<Node> handed_out;
  Node parent = DirectoryCache::kRoot;
  for (int i = 0; i < 5000; ++i) {
    parent = cache.add(i % 2 == 0 ? DirectoryCache::kRoot : parent, "d" + std::to_string(i));
    handed_out.push_back(parent);
  }
  EXPECT_LT(cache.size(), 5000u);
  Node found = 0;
  EXPECT_FALSE(cache.find(DirectoryCache::kRoot, "d0", found));
  EXPECT_TRUE(cache.find(handed_out[4998], "d4999", found));
  EXPECT_EQ(found, handed_out[4999]);
  std::sort(handed_out.begin(), handed_out.end());
  EXPECT_EQ(std::adjacent_find(handed_out.begin(), handed_out.end()), handed_out.end());
  // Below a forgotten node nothing is known, even a name added under it.
  EXPECT_FALSE(cache.find(handed_out.front(), "d1", found));
}

}  // namespace
}  // namespace quarvel
