#include "archive/name_block.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace quarvel {

NameBlock::NameBlock(Bytes loaded, std::uint64_t block_size,
                     const std::vector<std::uint32_t>& name_offsets)
    : block_(loaded),
      block_size_(block_size),
      offsets_(name_offsets),
      name_ends_(name_offsets.size(), loaded.size()) {
  // Visit the offsets in increasing order: the next NUL after an offset is
  // never before the next NUL after a smaller one, so the block is scanned
  // at most once overall.
  std::vector<std::size_t> order(offsets_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return offsets_[a] < offsets_[b]; });
  std::uint64_t known_end = 0;  // a NUL position found earlier, or block size
  bool have_known = false;
  for (std::size_t index : order) {
    const std::uint64_t offset = offsets_[index];
    if (offset >= block_.size()) continue;
    if (!have_known || offset > known_end) {
      const auto start = static_cast<std::size_t>(offset);  // inside the block
      const void* hit = std::memchr(block_.data() + start, 0, block_.size() - start);
      known_end =
          hit == nullptr
              ? block_.size()
              : static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) - block_.data());
      have_known = true;
    }
    name_ends_[index] = known_end;
  }
}

EntryName NameBlock::name_of(std::size_t entry_index) const {
  const std::uint64_t offset = offsets_[entry_index];
  if (offset >= block_size_) return {NameLookup::outside_block, {}};
  const std::uint64_t end = name_ends_[entry_index];
  if (end >= block_.size()) return {NameLookup::unterminated, {}};
  return {NameLookup::found, std::string_view(reinterpret_cast<const char*>(block_.data() + offset),
                                              static_cast<std::size_t>(end - offset))};
}

}  // namespace quarvel
