// Code lengths of a length-limited prefix code, as deflate blocks state them.
#pragma once

#include <cstdint>
#include <span>

namespace quarvel {

// Fills `lengths` (one per symbol) with the bit lengths of a prefix code for
// symbols counted `counts` times: none longer than `max_length`, frequent
// symbols no longer than rare ones, 0 for a symbol never counted. The code is
// complete (the lengths' 2^-length sum to one), as decoders require of some
// codes: a single counted symbol gets length 1 and so does an unused
// partner (symbol 1, or 0 for symbol 0). `counts` and `lengths` hold the same
// number of symbols, at least 2 and at most 288; `max_length` is at most 15
// and leaves room for them.
void huffman_lengths(std::span<const std::uint32_t> counts, unsigned max_length,
                     std::span<std::uint8_t> lengths);

}  // namespace quarvel
