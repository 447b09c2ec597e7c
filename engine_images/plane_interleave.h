// Interleaving planes into a pixel array: sample k of plane i goes to
// position k * Step + i. Sixteen samples of every plane at a time where the
// processor has vector registers, one byte at a time elsewhere and at the
// ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine_images/sse2.h"

namespace quarvel {

// Interleaves `groups` samples of each of the `Step` planes into `out`, which
// holds at least groups * Step bytes.
template <std::size_t Step>
void interleave_planes(const std::uint8_t* const* planes, std::size_t groups, std::uint8_t* out) {
  std::size_t k = 0;
  if constexpr (Step == 1) {
    std::memcpy(out, planes[0], groups);
    return;
  }
#ifdef QUARVEL_SSE2
  const auto load = [&](std::size_t plane) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[plane] + k));
  };
  const auto store = [&](std::size_t at, __m128i bytes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), bytes);
  };
  if constexpr (Step == 4) {
    for (; k + 16 <= groups; k += 16) {
      const __m128i a = load(0), b = load(1), c = load(2), d = load(3);
      const __m128i ab_lo = _mm_unpacklo_epi8(a, b), ab_hi = _mm_unpackhi_epi8(a, b);
      const __m128i cd_lo = _mm_unpacklo_epi8(c, d), cd_hi = _mm_unpackhi_epi8(c, d);
      store(k * 4, _mm_unpacklo_epi16(ab_lo, cd_lo));
      store(k * 4 + 16, _mm_unpackhi_epi16(ab_lo, cd_lo));
      store(k * 4 + 32, _mm_unpacklo_epi16(ab_hi, cd_hi));
      store(k * 4 + 48, _mm_unpackhi_epi16(ab_hi, cd_hi));
    }
  } else if constexpr (Step == 3) {
    // Four-byte pixels with a zero fourth byte, squeezed to three bytes each:
    // every 16-byte store holds four pixels (12 bytes) and four bytes that
    // the next store overwrites, so the loop stops 16 samples early enough
    // for the last store to stay inside the array.
    const __m128i zero = _mm_setzero_si128();
    const __m128i low_pixel = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const __m128i high_pixel = _mm_set_epi32(0x0000FFFF, static_cast<int>(0xFF000000u), 0x0000FFFF,
                                             static_cast<int>(0xFF000000u));
    const __m128i low_six = _mm_set_epi32(0, 0, 0x0000FFFF, -1);
    const auto squeeze = [&](__m128i pixels) {
      // In each 64-bit half: pixel 0's three bytes, then pixel 1's.
      const __m128i pairs = _mm_or_si128(_mm_and_si128(pixels, low_pixel),
                                         _mm_and_si128(_mm_srli_epi64(pixels, 8), high_pixel));
      // The upper half's six bytes moved down next to the lower half's.
      return _mm_or_si128(_mm_and_si128(pairs, low_six),
                          _mm_andnot_si128(low_six, _mm_srli_si128(pairs, 2)));
    };
    for (; k + 32 <= groups; k += 16) {
      const __m128i a = load(0), b = load(1), c = load(2);
      const __m128i ab_lo = _mm_unpacklo_epi8(a, b), ab_hi = _mm_unpackhi_epi8(a, b);
      const __m128i c_lo = _mm_unpacklo_epi8(c, zero), c_hi = _mm_unpackhi_epi8(c, zero);
      store(k * 3, squeeze(_mm_unpacklo_epi16(ab_lo, c_lo)));
      store(k * 3 + 12, squeeze(_mm_unpackhi_epi16(ab_lo, c_lo)));
      store(k * 3 + 24, squeeze(_mm_unpacklo_epi16(ab_hi, c_hi)));
      store(k * 3 + 36, squeeze(_mm_unpackhi_epi16(ab_hi, c_hi)));
    }
  }
#endif
  for (; k < groups; ++k) {
    for (std::size_t i = 0; i < Step; ++i) out[k * Step + i] = planes[i][k];
  }
}

}  // namespace quarvel
