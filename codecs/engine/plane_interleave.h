// Interleaving planes into a pixel array: sample k of plane i goes to
// position k * Step + i, as it stands or (for the back-reference code) as
// the running sum of the plane's samples up to it. Sixteen samples of every
// plane at a time where the processor has vector registers, one byte at a
// time elsewhere and at the ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codecs/engine/running_sum.h"
#include "codecs/sse2.h"

namespace quarvel {

#ifdef QUARVEL_SSE2
namespace interleave_detail {

// Sixteen groups of four planes as four registers of four pixels each.
struct FourPlaneBlock {
  __m128i pixels[4];
};

inline FourPlaneBlock interleave_four(__m128i a, __m128i b, __m128i c, __m128i d) {
  const __m128i ab_lo = _mm_unpacklo_epi8(a, b), ab_hi = _mm_unpackhi_epi8(a, b);
  const __m128i cd_lo = _mm_unpacklo_epi8(c, d), cd_hi = _mm_unpackhi_epi8(c, d);
  return {{_mm_unpacklo_epi16(ab_lo, cd_lo), _mm_unpackhi_epi16(ab_lo, cd_lo),
           _mm_unpacklo_epi16(ab_hi, cd_hi), _mm_unpackhi_epi16(ab_hi, cd_hi)}};
}

// Four-byte pixels with a zero fourth byte as two halves of six bytes
// (two three-byte pixels and two zeros each), for two 8-byte stores six
// bytes apart: cheaper than moving the halves together first.
inline __m128i pair_up_three(__m128i pixels) {
  // Each half holds pixels p and q with zero fourth bytes, p + q * 2^32;
  // less q * (2^32 - 2^24) that is p + q * 2^24, q moved down one byte.
  const __m128i move_down = _mm_set1_epi64x(0xFF000000);
  return _mm_sub_epi64(pixels, _mm_mul_epu32(_mm_srli_epi64(pixels, 32), move_down));
}

inline void store_three_pixel_pairs(std::uint8_t* out, __m128i pairs) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), pairs);
  _mm_storeh_pd(reinterpret_cast<double*>(out + 6), _mm_castsi128_pd(pairs));
}

// The running sum of each plane across four four-byte pixels: the planes
// sit four bytes apart, so two shifted adds make the sums inside the
// register, and `carry` (the previous pixel's sums in every pixel) goes on
// top. Returns the summed pixels and moves `carry` on to the last of them.
inline __m128i sum_pixels(__m128i pixels, __m128i& carry) {
  pixels = _mm_add_epi8(pixels, _mm_slli_si128(pixels, 4));
  pixels = _mm_add_epi8(pixels, _mm_slli_si128(pixels, 8));
  pixels = _mm_add_epi8(pixels, carry);
  carry = _mm_shuffle_epi32(pixels, 0xFF);
  return pixels;
}

template <std::size_t Step>
__m128i carry_register(const std::uint8_t* carries) {
  std::uint32_t pixel = 0;
  for (std::size_t i = 0; i < Step; ++i) pixel |= std::uint32_t{carries[i]} << (8 * i);
  return _mm_set1_epi32(static_cast<int>(pixel));
}

template <std::size_t Step>
void store_carries(__m128i carry, std::uint8_t* carries) {
  const auto pixel = static_cast<std::uint32_t>(_mm_cvtsi128_si32(carry));
  for (std::size_t i = 0; i < Step; ++i) carries[i] = static_cast<std::uint8_t>(pixel >> (8 * i));
}

}  // namespace interleave_detail
#endif

// How a band's samples go out.
enum class Samples {
  as_they_stand,
  summed,       // as the running sum of their plane
  summed_flat,  // summed, from planes mostly of zero differences (flat stretches)
};

// Interleaves `groups` samples of each of the `Step` planes into `out`, which
// has `room` writable bytes, at least groups * Step. Summed, each sample goes
// out as the running sum of its plane up to it, starting from `carries[i]`
// for plane i, and `carries` ends as each plane's last sum.
template <std::size_t Step, Samples Kind>
void interleave_planes(const std::uint8_t* const* planes, std::size_t groups, std::uint8_t* out,
                       std::size_t room, std::uint8_t* carries) {
  constexpr bool Summed = Kind != Samples::as_they_stand;
  if constexpr (Step == 1) {
    if constexpr (Summed) {
      carries[0] = running_sum(planes[0], groups, carries[0], out);
    } else {
      std::memcpy(out, planes[0], groups);
    }
    return;
  }
  std::size_t k = 0;
#ifdef QUARVEL_SSE2
  using namespace interleave_detail;
  const auto load = [&](std::size_t plane) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[plane] + k));
  };
  const auto store = [&](std::size_t at, __m128i bytes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), bytes);
  };
  [[maybe_unused]] __m128i carry = _mm_setzero_si128();
  if constexpr (Summed) carry = carry_register<Step>(carries);
  const auto finish = [&](__m128i pixels) {
    if constexpr (Summed) {
      return sum_pixels(pixels, carry);
    } else {
      return pixels;
    }
  };
  // Sixteen groups in which no plane changes (the differences of a flat
  // stretch are all zero) are the last pixel again; the test is worth its
  // cost only where flat stretches are common.
  const auto unchanged = [](__m128i any_bits) {
    if constexpr (Kind == Samples::summed_flat) {
      return _mm_movemask_epi8(_mm_cmpeq_epi8(any_bits, _mm_setzero_si128())) == 0xFFFF;
    } else {
      return false;
    }
  };
  if constexpr (Step == 4) {
    for (; k + 16 <= groups; k += 16) {
      const __m128i a = load(0), b = load(1), c = load(2), d = load(3);
      if (unchanged(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)))) {
        for (std::size_t j = 0; j < 4; ++j) store(k * 4 + 16 * j, carry);
        continue;
      }
      const FourPlaneBlock block = interleave_four(a, b, c, d);
      store(k * 4, finish(block.pixels[0]));
      store(k * 4 + 16, finish(block.pixels[1]));
      store(k * 4 + 32, finish(block.pixels[2]));
      store(k * 4 + 48, finish(block.pixels[3]));
    }
  } else if constexpr (Step == 3) {
    // As four planes with a zero fourth, four pixels (12 bytes) at a time
    // in two stores that each write two zeros past their six bytes, which
    // the next store overwrites, or the room past the groups takes after the
    // last one.
    const __m128i zero = _mm_setzero_si128();
    for (; k + 16 <= groups && (k + 16) * 3 + 2 <= room; k += 16) {
      const __m128i a = load(0), b = load(1), c = load(2);
      if (unchanged(_mm_or_si128(_mm_or_si128(a, b), c))) {
        const __m128i pairs = pair_up_three(carry);
        for (std::size_t j = 0; j < 4; ++j) store_three_pixel_pairs(out + k * 3 + 12 * j, pairs);
        continue;
      }
      const FourPlaneBlock block = interleave_four(a, b, c, zero);
      store_three_pixel_pairs(out + k * 3, pair_up_three(finish(block.pixels[0])));
      store_three_pixel_pairs(out + k * 3 + 12, pair_up_three(finish(block.pixels[1])));
      store_three_pixel_pairs(out + k * 3 + 24, pair_up_three(finish(block.pixels[2])));
      store_three_pixel_pairs(out + k * 3 + 36, pair_up_three(finish(block.pixels[3])));
    }
  }
  if constexpr (Summed) store_carries<Step>(carry, carries);
#else
  (void)room;
#endif
  for (; k < groups; ++k) {
    for (std::size_t i = 0; i < Step; ++i) {
      if constexpr (Summed) {
        carries[i] = static_cast<std::uint8_t>(carries[i] + planes[i][k]);
        out[k * Step + i] = carries[i];
      } else {
        out[k * Step + i] = planes[i][k];
      }
    }
  }
}

}  // namespace quarvel
