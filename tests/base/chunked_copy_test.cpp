// A chunked copy hands on the source's bytes in order, in pieces no larger
// than its buffer, from where it is told to start, and stops where a read
// comes up short.
#include "base/chunked_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace quarvel {
namespace {

TEST(ChunkedCopy, CopiesInPiecesOfTheBufferAndStopsAtAShortRead) {
  std::vector<std::uint8_t> source(10);
  std::iota(source.begin(), source.end(), std::uint8_t{1});
  struct Case {
    std::uint64_t from;
    std::uint64_t short_at;  // the first position a read cannot deliver
    std::uint64_t reached;
    std::vector<std::size_t> pieces;
  };
  for (const Case& c : {Case{0, 10, 10, {4, 4, 2}}, Case{3, 10, 10, {4, 3}}, Case{0, 5, 4, {4}},
                        Case{10, 10, 10, {}}}) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << ", short at " << c.short_at);
    std::vector<std::uint8_t> buffer(4);
    std::vector<std::uint8_t> copied;
    std::vector<std::size_t> pieces;
    const std::uint64_t reached = copy_in_chunks(
        c.from, source.size(), buffer,
        [&](std::uint64_t position, MutableBytes piece) {
          if (position + piece.size() > c.short_at) return false;
          std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(position), piece.size(),
                      piece.begin());
          return true;
        },
        [&](Bytes piece) {
          pieces.push_back(piece.size());
          copied.insert(copied.end(), piece.begin(), piece.end());
        });
    EXPECT_EQ(reached, c.reached);
    EXPECT_EQ(pieces, c.pieces);
    EXPECT_EQ(copied,
              std::vector<std::uint8_t>(source.begin() + static_cast<std::ptrdiff_t>(c.from),
                                        source.begin() + static_cast<std::ptrdiff_t>(reached)));
  }
}

}  // namespace
}  // namespace quarvel
