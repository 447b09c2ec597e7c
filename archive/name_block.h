// The archive's names, with the end of every entry's name found once, so that
// entries sharing or overlapping long names cost no more than one scan of the
// block.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace quarvel {

enum class NameLookup { found, outside_block, unterminated };

struct EntryName {
  NameLookup lookup = NameLookup::outside_block;
  std::string_view bytes;  // without the NUL; empty unless found
};

class NameBlock {
 public:
  // `name_offsets` are the entries' offsets in table order, into a block of
  // `block_size` bytes of which `loaded` holds the start: at least up to the
  // end of the furthest name that has one.
  NameBlock(Bytes loaded, std::uint64_t block_size, const std::vector<std::uint32_t>& name_offsets);

  EntryName name_of(std::size_t entry_index) const;

 private:
  Bytes block_;
  std::uint64_t block_size_;
  std::vector<std::uint32_t> offsets_;
  std::vector<std::uint64_t> name_ends_;  // position of the NUL, or loaded size when none
};

}  // namespace quarvel
