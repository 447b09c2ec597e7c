#include "extract/directory_cache.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(DirectoryCacheTest, HoldsOneEntryPerDirectoryHoweverDeep) {
  DirectoryCache cache;
  Node node = DirectoryCache::kRoot;
  for (int level = 0; level < 2000; ++level) node = cache.add(node, "d");
  EXPECT_EQ(cache.size(), 2000u);
}

TEST(DirectoryCacheTest, StartsOverPastItsBudgetAndForgetsEveryEarlierNode) {
  // Room for about three entries of a one-byte name.
  DirectoryCache cache(3 * (sizeof(Node) + 1 + 64));
  const Node a = cache.add(DirectoryCache::kRoot, "a");
  const Node b = cache.add(a, "b");
  cache.add(b, "c");
  const Node d = cache.add(DirectoryCache::kRoot, "d");  // past the budget
  Node found = 0;
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_FALSE(cache.find(DirectoryCache::kRoot, "a", found));
  EXPECT_TRUE(cache.find(DirectoryCache::kRoot, "d", found));
  EXPECT_EQ(found, d);
  // A node from before the restart is never handed out again.
  EXPECT_NE(d, a);
  EXPECT_NE(d, b);
  EXPECT_FALSE(cache.find(b, "c", found));
}

}  // namespace
}  // namespace quarvel
