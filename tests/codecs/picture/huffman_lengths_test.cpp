#include "codecs/picture/huffman_lengths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quarvel {
namespace {

// Code lengths: never longer than asked, a complete code whatever the counts
// (decoders refuse some incomplete ones), and no frequent symbol longer than
// a rarer one.
TEST(HuffmanLengths, AreCompleteLimitedAndOrderedByCount) {
  std::vector<std::vector<std::uint32_t>> tables;
  std::vector<std::uint32_t> fibonacci(40);
  fibonacci[0] = fibonacci[1] = 1;
  for (std::size_t i = 2; i < fibonacci.size(); ++i)
    fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
  tables.push_back(fibonacci);     // unlimited, the rarest would take 39 bits
  tables.push_back({0, 0, 5, 0});  // one symbol
  tables.push_back({9, 1});
  tables.push_back(std::vector<std::uint32_t>(286, 3));
  std::vector<std::uint32_t> skewed(286, 0);
  for (std::size_t i = 0; i < skewed.size(); i += 3)
    skewed[i] = static_cast<std::uint32_t>(i * i + 1);
  tables.push_back(skewed);
  for (const unsigned limit : {7U, 14U, 15U}) {
    for (const std::vector<std::uint32_t>& counts : tables) {
      const auto counted = static_cast<std::size_t>(
          std::count_if(counts.begin(), counts.end(), [](std::uint32_t n) { return n != 0; }));
      if (counted > (std::size_t{1} << limit)) continue;  // no such code
      std::vector<std::uint8_t> lengths(counts.size());
      huffman_lengths(counts, limit, lengths);
      std::uint64_t kraft = 0;
      for (std::size_t i = 0; i < counts.size(); ++i) {
        ASSERT_LE(lengths[i], limit);
        if (counts[i] != 0) {
          ASSERT_NE(lengths[i], 0) << "symbol " << i;
        }
        if (lengths[i] != 0) kraft += std::uint64_t{1} << (limit - lengths[i]);
        for (std::size_t j = 0; j < counts.size(); ++j) {
          if (counts[i] != 0 && counts[j] != 0 && counts[i] > counts[j]) {
            ASSERT_LE(lengths[i], lengths[j]) << "symbols " << i << " and " << j;
          }
        }
      }
      EXPECT_EQ(kraft, std::uint64_t{1} << limit) << counts.size() << " symbols, limit " << limit;
    }
  }
}

}  // namespace
}  // namespace quarvel
