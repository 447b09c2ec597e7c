// The ways plane tokens make samples in a contiguous run of one plane's
// samples: fills, copies from the record, copies up to a stop byte, and
// copies from earlier samples of the same plane; and the search for a stop
// byte alone.
//
// Tokens code from 1 to 255 samples, so a call per byte or a library call
// per token would cost more than the bytes it moves. Where the caller says
// there is slack (`blocks`), each works in blocks of 16 or 32 bytes, which
// may read and write up to 31 bytes past the samples it makes; the caller
// provides that room (a buffer's spare tail, or array positions that later
// samples overwrite or that it clears once the plane is done).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codecs/sse2.h"

namespace quarvel::sample_blocks {

inline constexpr std::size_t kBlock = 16;
// Room a block operation may need past its last sample.
inline constexpr std::size_t kSlack = 2 * kBlock - 1;

inline void fill(std::uint8_t* out, std::uint8_t value, std::size_t count, bool blocks) {
  if (!blocks) {
    std::memset(out, value, count);
    return;
  }
  for (std::size_t i = 0; i < count; i += kBlock) std::memset(out + i, value, kBlock);
}

inline void copy(std::uint8_t* out, const std::uint8_t* from, std::size_t count, bool blocks) {
  if (!blocks) {
    std::memcpy(out, from, count);
    return;
  }
  for (std::size_t i = 0; i < count; i += kBlock) std::memcpy(out + i, from + i, kBlock);
}

// A byte that ends a copy, made ready once for the search of many copies.
struct StopByte {
  explicit StopByte(std::uint8_t stop) : value(stop) {
#ifdef QUARVEL_SSE2
    wanted = _mm_set1_epi8(static_cast<char>(stop));
#endif
  }
  std::uint8_t value;
#ifdef QUARVEL_SSE2
  __m128i wanted;
#endif
};

#ifdef QUARVEL_SSE2
// Which of the 16 bytes of `block` are the stop byte, a bit each.
inline unsigned stop_hits(__m128i block, const StopByte& stop) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, stop.wanted)));
}
#endif

// How many of the `span` bytes at `from` come before the first one equal to
// `stop` (all of them when none is), a block a step where the processor has
// vector registers: stretches of literals run from a byte to thousands.
inline std::size_t bytes_before(const std::uint8_t* from, std::size_t span, const StopByte& stop) {
  std::size_t count = 0;
#ifdef QUARVEL_SSE2
  for (; count + kBlock <= span; count += kBlock) {
    const unsigned hits =
        stop_hits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + count)), stop);
    if (hits != 0) return count + static_cast<std::size_t>(std::countr_zero(hits));
  }
#endif
  while (count < span && from[count] != stop.value) ++count;
  return count;
}

// Copies bytes up to the first one equal to `stop`, or `span` bytes when
// none is; returns how many. Stretches of back-reference literals run from a
// byte to thousands, so finding their end and copying them is one pass.
inline std::size_t copy_until(std::uint8_t* out, const std::uint8_t* from, std::size_t span,
                              const StopByte& stop, bool blocks) {
#ifdef QUARVEL_SSE2
  if (blocks) {
    // Two blocks a step: stretches are mostly long.
    for (std::size_t count = 0;; count += 2 * kBlock) {
      const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + count));
      const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + count + kBlock));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count), low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count + kBlock), high);
      auto hits = std::uint64_t{stop_hits(low, stop) | stop_hits(high, stop) << 16};
      // The span's end counts as a stop, so the last step needs no test of
      // its own.
      if (span - count <= 2 * kBlock) hits |= std::uint64_t{1} << (span - count);
      if (hits != 0) return count + static_cast<std::size_t>(std::countr_zero(hits));
    }
  }
#else
  (void)blocks;
#endif
  std::size_t count = 0;
  for (; count < span && from[count] != stop.value; ++count) out[count] = from[count];
  return count;
}

// `count` samples, each the one `distance` samples before it (the caller
// has checked that those exist), in increasing order, so a distance below
// the count repeats the samples just made. Distance 0 copies each position
// onto itself: the zero a cleared array holds there.
inline void repeat(std::uint8_t* out, std::size_t distance, std::size_t count, bool blocks) {
  if (count == 0) return;
  if (distance == 0) return fill(out, 0, count, blocks);
  const std::uint8_t* const from = out - distance;
  if (distance == 1) return fill(out, *from, count, blocks);
  if (distance >= kBlock && blocks) {
    // Every byte a block reads lies before the block's own first byte.
    for (std::size_t i = 0; i < count; i += kBlock) std::memcpy(out + i, from + i, kBlock);
    return;
  }
  for (std::size_t j = 0; j < count; ++j) out[j] = from[j];
}

}  // namespace quarvel::sample_blocks
