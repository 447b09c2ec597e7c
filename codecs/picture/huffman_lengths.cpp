#include "codecs/picture/huffman_lengths.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace quarvel {
namespace {

constexpr std::size_t kMaxSymbols = 288;
constexpr unsigned kLongestUnlimited = 32;

struct Symbol {
  std::uint32_t count;
  std::uint16_t symbol;
};

// Moffat and Katajainen's in-place computation of minimum-redundancy code
// lengths: `weights` sorted by count, ascending, become the lengths.
void minimum_redundancy_lengths(std::span<std::uint32_t> a) {
  const auto n = static_cast<std::ptrdiff_t>(a.size());
  const auto at = [&](std::ptrdiff_t i) -> std::uint32_t& {
    return a[static_cast<std::size_t>(i)];
  };
  // Pairing: internal nodes' weights, each then the index of its parent.
  at(0) += at(1);
  std::ptrdiff_t root = 0;
  std::ptrdiff_t leaf = 2;
  for (std::ptrdiff_t next = 1; next < n - 1; ++next) {
    if (leaf >= n || at(root) < at(leaf)) {
      at(next) = at(root);
      at(root++) = static_cast<std::uint32_t>(next);
    } else {
      at(next) = at(leaf++);
    }
    if (leaf >= n || (root < next && at(root) < at(leaf))) {
      at(next) += at(root);
      at(root++) = static_cast<std::uint32_t>(next);
    } else {
      at(next) += at(leaf++);
    }
  }
  // Depths of the internal nodes.
  at(n - 2) = 0;
  for (std::ptrdiff_t next = n - 3; next >= 0; --next)
    at(next) = at(static_cast<std::ptrdiff_t>(at(next))) + 1;
  // Depths of the leaves, shallowest for the heaviest.
  std::ptrdiff_t available = 1;
  std::ptrdiff_t used = 0;
  std::uint32_t depth = 0;
  root = n - 2;
  std::ptrdiff_t next = n - 1;
  while (available > 0) {
    while (root >= 0 && at(root) == depth) {
      ++used;
      --root;
    }
    while (available > used) {
      at(next--) = depth;
      --available;
    }
    available = 2 * used;
    ++depth;
    used = 0;
  }
}

}  // namespace

void huffman_lengths(std::span<const std::uint32_t> counts, unsigned max_length,
                     std::span<std::uint8_t> lengths) {
  std::fill(lengths.begin(), lengths.end(), std::uint8_t{0});
  std::array<Symbol, kMaxSymbols> symbols{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < counts.size() && i < kMaxSymbols; ++i) {
    if (counts[i] != 0) symbols[n++] = {counts[i], static_cast<std::uint16_t>(i)};
  }
  if (n == 0) return;
  if (n == 1) {
    // With an unused partner, so that the code is complete.
    lengths[symbols[0].symbol] = 1;
    lengths[symbols[0].symbol == 0 ? 1 : 0] = 1;
    return;
  }
  std::sort(symbols.begin(), symbols.begin() + static_cast<std::ptrdiff_t>(n),
            [](const Symbol& a, const Symbol& b) {
              return a.count != b.count ? a.count < b.count : a.symbol < b.symbol;
            });
  std::array<std::uint32_t, kMaxSymbols> weights{};
  for (std::size_t i = 0; i < n; ++i) weights[i] = symbols[i].count;
  minimum_redundancy_lengths(std::span(weights.data(), n));

  // How many symbols have each length; those past the limit are moved to it
  // and the code is made complete again by lengthening the longest codes
  // still short of the limit, a pair at a time.
  std::array<std::uint32_t, kLongestUnlimited + 1> per_length{};
  for (std::size_t i = 0; i < n; ++i) {
    ++per_length[std::min<std::uint32_t>(weights[i], kLongestUnlimited)];
  }
  for (unsigned length = max_length + 1; length <= kLongestUnlimited; ++length) {
    per_length[max_length] += per_length[length];
    per_length[length] = 0;
  }
  std::uint64_t kraft = 0;  // in units of 2^-max_length
  for (unsigned length = 1; length <= max_length; ++length) {
    kraft += std::uint64_t{per_length[length]} << (max_length - length);
  }
  const std::uint64_t full = std::uint64_t{1} << max_length;
  while (kraft > full) {
    --per_length[max_length];
    for (unsigned length = max_length - 1; length > 0; --length) {
      if (per_length[length] != 0) {
        --per_length[length];
        per_length[length + 1] += 2;
        break;
      }
    }
    --kraft;
  }
  // The rarest symbols (first in `symbols`) take the longest codes.
  std::size_t next = 0;
  for (unsigned length = max_length; length > 0; --length) {
    for (std::uint32_t k = 0; k < per_length[length]; ++k) {
      lengths[symbols[next++].symbol] = static_cast<std::uint8_t>(length);
    }
  }
}

}  // namespace quarvel
