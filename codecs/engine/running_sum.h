// The running sum of the back-reference plane code: out[k] = carry + in[0] +
// ... + in[k] (modulo 256), sixteen bytes at a time where the processor has
// vector registers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/sse2.h"

namespace quarvel {

// Writes the sums of `count` bytes to `out` (which may be `in`) and returns
// the last one (`carry` when count is 0).
inline std::uint8_t running_sum(const std::uint8_t* in, std::size_t count, std::uint8_t carry,
                                std::uint8_t* out) {
  std::size_t k = 0;
#ifdef QUARVEL_SSE2
  // A prefix sum inside the register in four shifted adds, then the carry
  // from the previous sixteen bytes added to every lane.
  __m128i running = _mm_set1_epi8(static_cast<char>(carry));
  for (; k + 16 <= count; k += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 1));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 2));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
    // The block's own total in every lane, taken before the carry goes in,
    // so that one add is all that waits on the previous block.
    __m128i total = _mm_unpackhi_epi8(x, x);
    total = _mm_shufflehi_epi16(total, 0xFF);
    total = _mm_unpackhi_epi64(total, total);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_add_epi8(x, running));
    running = _mm_add_epi8(running, total);
  }
  if (k != 0) carry = out[k - 1];
#endif
  for (; k < count; ++k) {
    carry = static_cast<std::uint8_t>(carry + in[k]);
    out[k] = carry;
  }
  return carry;
}

}  // namespace quarvel
