/*
 * Extends an Adler-32 checksum over a run of bytes. The two 16-bit halves are unpacked, carried
 * through the input in stretches short enough for 32-bit sums, reduced after each stretch and
 * packed again. With SSE2, whole blocks of sixteen go first and the byte loop finishes the rest;
 * otherwise that loop does everything.
 */
#include "codecs/picture/adler32.h"

#include <algorithm>
#include <cstddef>

#include "codecs/sse2.h"

namespace quarvel {
namespace {

constexpr std::uint32_t kModulus = 65521;
// The most bytes whose sums cannot overflow 32 bits before they are reduced.
constexpr std::size_t kMostBeforeReducing = 5552;

}  // namespace

std::uint32_t adler32(std::uint32_t adler, Bytes bytes) {
  std::uint32_t low = adler & 0xFFFFU;
  std::uint32_t high = adler >> 16;
  const std::uint8_t* at = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    std::size_t count = std::min(left, kMostBeforeReducing);
    left -= count;
#ifdef QUARVEL_SSE2
    // Sixteen bytes a step: `low` gains their sum, `high` sixteen times the
    // `low` before them plus their sum weighted 16 down to 1.
    if (count >= 16) {
      const __m128i zero = _mm_setzero_si128();
      const __m128i weights_high = _mm_set_epi16(1, 2, 3, 4, 5, 6, 7, 8);
      // Arguments run from the highest lane down, so the block's first byte meets weight 16.
      const __m128i weights_low = _mm_set_epi16(9, 10, 11, 12, 13, 14, 15, 16);
      __m128i sums = _mm_setzero_si128();
      __m128i lows_before = _mm_setzero_si128();
      __m128i weighted = _mm_setzero_si128();
      const std::size_t steps = count / 16;
      for (std::size_t step = 0; step < steps; ++step, at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        // Added before `sums` takes in this block, so a block's total counts once for each later
        // block.
        lows_before = _mm_add_epi32(lows_before, sums);
        sums = _mm_add_epi32(sums, _mm_sad_epu8(block, zero));
        weighted = _mm_add_epi32(
            weighted, _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(block, zero), weights_low),
                                    _mm_madd_epi16(_mm_unpackhi_epi8(block, zero), weights_high)));
      }
      const auto total = [](__m128i v) {
        v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
        v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
        return static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
      };
      // Must come before `low` changes, as it needs the value from before the stretch. For 32
      // bytes of 1 with `low` 1, it adds 32 x 1 + 16 x 16 + 272 = 560.
      high +=
          static_cast<std::uint32_t>(steps * 16) * low + 16 * total(lows_before) + total(weighted);
      low += total(sums);
      count -= steps * 16;
    }
#endif
    for (; count > 0; --count) {
      low += *at++;
      high += low;
    }
    low %= kModulus;
    high %= kModulus;
  }
  return (high << 16) | low;
}

}  // namespace quarvel
