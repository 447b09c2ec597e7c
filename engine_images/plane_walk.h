// The walk over a stream of compressed pixel planes that both plane codes
// share. A plane code says how its plane header reads, how far a token
// reaches and how tokens turn into samples; the walk does the rest:
//
// 1. It finds where every plane's tokens lie, one token at a time, checking
//    that each header and token is inside the record. Planes follow each
//    other directly, so plane k + 1 starts where plane k's last token ended.
// 2. It decodes all planes side by side, a band of samples of each at a time,
//    into small contiguous buffers (plain block fills and copies instead of
//    one strided store per sample), and interleaves each band into the pixel
//    array, so the array is written once, front to back, whatever the
//    number of planes. The array arrives cleared; once every plane's tokens
//    are spent the walk stops, so that a huge image coded with a few tokens
//    costs only the pages they reach (within a band that some plane reached,
//    the positions no token reached are written as the zeros they hold).
//
// Every sample is checked against its plane's room in the array, and every
// back-reference against the samples its plane has written, before any byte
// moves.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "engine_images/plane_interleave.h"
#include "engine_images/plane_layout.h"
#include "engine_images/sse2.h"
#include "support/bytes.h"

namespace quarvel::plane_walk {

// Where one plane's tokens lie in the record, found before decoding.
struct PlaneTokens {
  std::size_t start = 0;  // first token byte
  std::size_t limit = 0;  // no token starts at or after this
  std::size_t end = 0;    // just past the last token (the next plane's start)
  std::uint8_t escape = 0;
};

// Samples per band and plane: small enough that a band of every plane and its
// interleaved output stay in the first-level cache.
inline constexpr std::size_t kBandSamples = 2048;
// Back-references reach at most 254 samples back and a token codes at most 255
// samples, so a band's buffer keeps 256 samples of history before it and room
// for one token's overflow after it.
inline constexpr std::size_t kHistory = 256;
inline constexpr std::size_t kOverflow = 256;

// A plane being decoded: its tokens still to read and its samples in a
// buffer whose index kHistory is the band's first sample.
struct PlaneState {
  PlaneTokens tokens;
  std::size_t pos = 0;
  std::size_t capacity = 0;  // positions of this plane in the array
  std::size_t written = 0;   // samples decoded so far
  std::array<std::uint8_t, kHistory + kBandSamples + kOverflow> buffer;
};

// What a token decoder may do with the plane's samples.
class SampleSink {
 public:
  SampleSink(PlaneState& plane, std::size_t band_start, std::size_t target)
      : plane_(plane), band_start_(band_start), target_(target) {}

  // Room left for samples in the array; a token coding more fails.
  std::size_t room() const { return plane_.capacity - plane_.written; }
  // Samples still wanted for this band (at least 1 while tokens are decoded):
  // a stretch of literals stops there, a token of fixed size may overflow it.
  std::size_t wanted() const { return target_ - plane_.written; }
  std::size_t written() const { return plane_.written; }

  // The ways tokens make samples. The caller has checked the count against
  // room(). Each works in blocks of 16 bytes, which may write up to 15
  // bytes past the samples it makes: the buffer's overflow room takes them,
  // and later samples overwrite them.
  void fill(std::uint8_t value, std::size_t count) {
    std::uint8_t* const out = next();
    for (std::size_t i = 0; i < count; i += 16) std::memset(out + i, value, 16);
    plane_.written += count;
  }
  // `count` samples from the record; `readable` bytes may be read there.
  void copy(const std::uint8_t* from, std::size_t count, std::size_t readable) {
    std::uint8_t* const out = next();
    if (readable >= count + 15) {
      for (std::size_t i = 0; i < count; i += 16) std::memcpy(out + i, from + i, 16);
    } else {
      std::memcpy(out, from, count);
    }
    plane_.written += count;
  }
  // Samples from the record up to the first byte equal to `stop` or `span`
  // bytes, whichever comes first (all of them readable); returns how many.
  // Stretches run from a byte to thousands, so the search and the copy are
  // one pass, sixteen bytes a step where the processor has vector
  // registers.
  std::size_t copy_until(const std::uint8_t* from, std::size_t span, std::uint8_t stop) {
    std::uint8_t* const out = next();
    std::size_t count = 0;
#ifdef QUARVEL_SSE2
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(stop));
    for (; count + 16 <= span; count += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + count));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count), block);
      const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
      if (hits != 0) {
        count += static_cast<std::size_t>(std::countr_zero(hits));
        plane_.written += count;
        return count;
      }
    }
#endif
    for (; count < span && from[count] != stop; ++count) out[count] = from[count];
    plane_.written += count;
    return count;
  }
  // `count` samples from `distance` back in the plane (the caller has checked
  // it against written()), one at a time in increasing order, so a distance
  // below the count repeats the samples just made. Distance 0 copies each
  // position onto itself: the zero a cleared array holds there.
  void repeat(std::size_t distance, std::size_t count) {
    if (distance == 0) return fill(0, count);
    std::uint8_t* const out = next();
    const std::uint8_t* const from = out - distance;  // inside the history kept before a band
    if (distance == 1) return fill(*from, count);
    if (distance >= 16) {
      for (std::size_t i = 0; i < count; i += 16) std::memcpy(out + i, from + i, 16);
    } else {
      for (std::size_t j = 0; j < count; ++j) out[j] = from[j];
    }
    plane_.written += count;
  }

 private:
  // Where the next sample goes; only asked for when samples are made, which
  // the band's target keeps inside the buffer.
  std::uint8_t* next() {
    return plane_.buffer.data() + kHistory + (plane_.written - band_start_);
  }
  PlaneState& plane_;
  std::size_t band_start_;
  std::size_t target_;
};

// Step 1 of the walk for one plane: from the header at `pos`, where its tokens
// start and end. Nothing when the header or a token does not fit the record,
// or the record ends before the plane's stated end.
template <typename Code>
std::optional<PlaneTokens> locate_plane(Bytes source, std::size_t pos) {
  const std::optional<typename Code::Header> header = Code::read_header(source, pos);
  if (!header) return std::nullopt;
  PlaneTokens tokens;
  tokens.start = header->tokens;
  tokens.escape = header->escape;
  // The stated end only decides whether another token starts; a stated end
  // past the record is harmless until a token would start beyond its last byte.
  tokens.limit = static_cast<std::size_t>(std::min<std::uint64_t>(header->end, source.size()));
  std::size_t at = tokens.start;
  while (at < tokens.limit) {
    const std::optional<std::size_t> next = Code::skip_tokens(source, at, tokens);
    if (!next) return std::nullopt;
    at = *next;
  }
  // The record ended while the plane still promised tokens.
  if (at < header->end) return std::nullopt;
  tokens.end = at;
  return tokens;
}

// Decodes tokens of one plane until it has `target` samples (or a few more:
// tokens are decoded whole) or its tokens run out. False when a token breaks
// the plane's limits.
template <typename Code>
bool decode_until(Bytes source, PlaneState& plane, std::size_t band_start, std::size_t target) {
  SampleSink sink(plane, band_start, target);
  const Bytes tokens = source.first(plane.tokens.end);
  while (plane.pos < plane.tokens.limit && plane.written < target) {
    const std::optional<std::size_t> next =
        Code::decode_token(tokens, plane.pos, plane.tokens, sink);
    if (!next) return false;
    plane.pos = *next;
  }
  return true;
}

// The interleave of one band of `count` groups into the `out_room` bytes
// of the array from the band's first position on.
template <std::size_t Step>
void interleave(const std::array<const std::uint8_t*, Step>& planes, std::size_t count,
                std::uint8_t* out, std::size_t out_room) {
  const std::size_t whole = std::min(count, out_room / Step);
  interleave_planes<Step>(planes.data(), whole, out);
  // The array may end inside the last group.
  if (whole < count) {
    for (std::size_t i = 0; i < Step && whole * Step + i < out_room; ++i) {
      out[whole * Step + i] = planes[i][whole];
    }
  }
}

// Decodes `Step` planes of `Code` from `source` into `pixels`; returns the
// bytes the planes take, or nothing when the stream breaks a limit.
template <typename Code, std::size_t Step>
std::optional<std::size_t> decode_planes(Bytes source, MutableBytes pixels) {
  // Step 1: where each plane's tokens lie.
  std::array<PlaneState, Step> planes;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < Step; ++i) {
    const std::optional<PlaneTokens> tokens = locate_plane<Code>(source, pos);
    if (!tokens) return std::nullopt;
    planes[i].tokens = *tokens;
    planes[i].pos = tokens->start;
    planes[i].capacity = plane_sample_count(pixels.size(), i, Step);
    pos = tokens->end;
  }

  // Step 2: bands of every plane, interleaved into the array.
  const std::size_t groups = planes[0].capacity;
  typename Code::Finish finish[Step];
  std::array<std::array<std::uint8_t, kBandSamples>, Step> ready;
  for (std::size_t band = 0; band < groups; band += kBandSamples) {
    const bool reached = std::any_of(planes.begin(), planes.end(), [&](const PlaneState& plane) {
      return plane.written > band || plane.pos < plane.tokens.limit;
    });
    if (!reached) break;
    const std::size_t count = std::min(kBandSamples, groups - band);
    std::array<const std::uint8_t*, Step> outputs;
    for (std::size_t i = 0; i < Step; ++i) {
      PlaneState& plane = planes[i];
      const std::size_t target = std::min(band + count, plane.capacity);
      if (!decode_until<Code>(source, plane, band, target)) return std::nullopt;
      std::uint8_t* samples = plane.buffer.data() + kHistory;
      const std::size_t decoded = plane.written > band ? std::min(plane.written - band, count) : 0;
      outputs[i] = finish[i].band(samples, decoded, count, ready[i].data());
    }
    interleave<Step>(outputs, count, pixels.data() + band * Step, pixels.size() - band * Step);
    // Keep each plane's history and any overflow for the next band.
    for (PlaneState& plane : planes) {
      if (plane.written >= band + count) {
        std::memmove(plane.buffer.data(), plane.buffer.data() + count,
                     kHistory + (plane.written - band - count));
      }
    }
  }
  // Tokens left once every position is decoded may still code nothing
  // (a back-reference of no samples); any other one breaks the limits.
  for (std::size_t i = 0; i < Step; ++i) {
    if (!decode_until<Code>(source, planes[i], groups, static_cast<std::size_t>(-1))) {
      return std::nullopt;
    }
  }
  return pos;
}

// Runs the walk with the step as a compile-time constant.
template <typename Code>
std::optional<std::size_t> decode_all(Bytes source, MutableBytes pixels,
                                      std::uint32_t bytes_per_pixel) {
  return with_plane_step(bytes_per_pixel, [&](auto step) {
    return decode_planes<Code, decltype(step)::value>(source, pixels);
  });
}

}  // namespace quarvel::plane_walk
