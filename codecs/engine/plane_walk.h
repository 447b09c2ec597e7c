// The walk over a stream of compressed pixel planes that both plane codes
// share. A plane code says how its plane header reads, how far a token
// reaches, how tokens turn into samples and whether its samples are
// differences to be summed; the walk does the rest.
//
// With one plane the samples are the array's bytes in order. With three or
// four, the walk decodes all planes side by side, a band of samples of each
// at a time, into small contiguous buffers (block fills and copies instead of
// one strided store per sample), and interleaves each band into the pixel
// array (summing the back-reference code's differences on the way), so the
// array is written once, front to back.
//
// Decoding side by side needs every plane's first token before the planes
// before it are decoded. A plane ends where its last token ends, which in
// every stream an encoder writes is the end its header states; the walk
// starts each plane there and, once every plane is decoded, checks that each
// one ended where the next was taken to start. Only a stream whose tokens
// reach past a stated end fails that check: then the walk clears what it
// wrote, finds where each plane's tokens really end, one token at a time, and
// decodes again from there. So the stream is read once in the common case,
// and the result is the same in every case.
//
// The array arrives cleared; once every plane's tokens are spent the walk
// stops, so that a huge image coded with a few tokens costs only the pages
// they reach (within a band that some plane reached, the positions no token
// reached are written as the zeros they hold). Every sample is checked
// against its plane's room in the array, and every back-reference against
// the samples its plane has written, before any byte moves.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "base/bytes.h"
#include "codecs/engine/plane_interleave.h"
#include "codecs/engine/plane_layout.h"
#include "codecs/engine/running_sum.h"
#include "codecs/engine/sample_blocks.h"

namespace quarvel::plane_walk {

// What a plane code reads from a plane's header.
struct PlaneHeader {
  std::size_t tokens = 0;   // first token byte
  std::uint64_t end = 0;    // the stated end: no token starts at or after it
  std::uint8_t escape = 0;  // the back-reference code's escape byte
};

// A plane being decoded.
struct PlaneCursor {
  std::size_t pos = 0;       // next token
  std::size_t limit = 0;     // the stated end, or the record's end before it
  std::uint64_t end = 0;     // the stated end
  std::size_t capacity = 0;  // positions of this plane in the array
  std::size_t written = 0;   // samples decoded so far
  std::size_t flat = 0;      // of those, samples of a zero difference
  std::uint8_t escape = 0;
};

// Where a plane code's decode puts samples: `out` is where sample `written`
// of the cursor goes; decoding stops once `target` samples are written (a
// token is decoded whole, so it may pass the target), and block operations
// may write up to sample `slack` (exclusive).
struct SampleWindow {
  std::uint8_t* out = nullptr;
  std::size_t target = 0;
  std::size_t slack = 0;
};

// Samples per band and plane: small enough that a band of every plane and its
// interleaved output stay in the first-level cache.
inline constexpr std::size_t kBandSamples = 4096;
// Back-references reach at most 254 samples back, so a band's buffer keeps
// 256 samples of history before it; a token codes at most 255 samples, and
// block writes need room past those.
inline constexpr std::size_t kHistory = 256;
inline constexpr std::size_t kOverflow = 256 + sample_blocks::kSlack;

template <typename Code>
std::optional<PlaneCursor> open_plane(Bytes source, std::size_t pos, std::size_t capacity) {
  const std::optional<PlaneHeader> header = Code::read_header(source, pos);
  if (!header) return std::nullopt;
  PlaneCursor plane;
  plane.pos = header->tokens;
  // The stated end only decides whether another token starts; a stated end
  // past the record is harmless until a token would start beyond its last byte.
  plane.limit = static_cast<std::size_t>(std::min<std::uint64_t>(header->end, source.size()));
  plane.end = header->end;
  plane.capacity = capacity;
  plane.escape = header->escape;
  return plane;
}

// Where the plane whose header is at `pos` really ends: past its last token,
// found one token at a time. Nothing when the header or a token does not fit
// the record, or the record ends before the plane's stated end.
template <typename Code>
std::optional<std::size_t> find_plane_end(Bytes source, std::size_t pos) {
  const std::optional<PlaneCursor> plane = open_plane<Code>(source, pos, 0);
  if (!plane) return std::nullopt;
  std::size_t at = plane->pos;
  while (at < plane->limit) {
    const std::optional<std::size_t> next = Code::skip_tokens(source, at, *plane);
    if (!next) return std::nullopt;
    at = *next;
  }
  if (at < plane->end) return std::nullopt;
  return at;
}

// After its last token: false when the record ended while the plane still
// promised tokens.
inline bool ended_whole(const PlaneCursor& plane) {
  return plane.pos >= plane.end;
}

// Decodes the remaining tokens of a plane that has no room left; only
// tokens of no samples may remain.
template <typename Code>
bool decode_rest(Bytes source, PlaneCursor& plane, std::uint8_t* unused_out) {
  if (!Code::decode(source, plane, SampleWindow{unused_out, static_cast<std::size_t>(-1), 0})) {
    return false;
  }
  return ended_whole(plane);
}

// One plane, the whole array: a code whose samples are the pixel bytes as
// they stand decodes straight into the array in one pass.
template <typename Code>
std::optional<std::size_t> decode_single_plane(Bytes source, MutableBytes pixels) {
  std::optional<PlaneCursor> plane = open_plane<Code>(source, 0, pixels.size());
  if (!plane) return std::nullopt;
  if (!Code::decode(source, *plane, SampleWindow{pixels.data(), pixels.size(), pixels.size()})) {
    return std::nullopt;
  }
  // Block writes may have run a few bytes past the last sample.
  const std::size_t past = plane->written;
  if (past > 0) {
    std::memset(pixels.data() + past, 0, std::min(sample_blocks::kSlack, pixels.size() - past));
  }
  if (!ended_whole(*plane)) return std::nullopt;
  return plane->pos;
}

// A band decode of every plane from the given plane headers.
template <std::size_t Step>
struct BandedResult {
  bool decoded = false;
  std::array<std::size_t, Step> ends{};  // where each plane's last token ended
  std::size_t touched = 0;               // array bytes written from the start
};

template <typename Code, std::size_t Step>
class BandedDecode {
 public:
  BandedDecode(Bytes source, MutableBytes pixels) : source_(source), pixels_(pixels) {}

  BandedResult<Step> run(const std::array<std::size_t, Step>& headers) {
    BandedResult<Step> result;
    for (std::size_t i = 0; i < Step; ++i) {
      const std::optional<PlaneCursor> plane =
          open_plane<Code>(source_, headers[i], plane_sample_count(pixels_.size(), i, Step));
      if (!plane) return result;
      planes_[i] = *plane;
      carries_[i] = 0;
    }
    const std::size_t groups = planes_[0].capacity;
    for (std::size_t band = 0; band < groups; band += kBandSamples) {
      const bool reached = std::any_of(planes_.begin(), planes_.end(), [&](const PlaneCursor& p) {
        return p.written > band || p.pos < p.limit;
      });
      if (!reached) break;
      const std::size_t count = std::min(kBandSamples, groups - band);
      if (!decode_band(band, count, result.touched)) return result;
    }
    for (std::size_t i = 0; i < Step; ++i) {
      if (!decode_rest<Code>(source_, planes_[i], samples(i))) return result;
      result.ends[i] = planes_[i].pos;
    }
    result.decoded = true;
    return result;
  }

 private:
  std::uint8_t* samples(std::size_t plane) { return buffers_[plane].data() + kHistory; }

  bool decode_band(std::size_t band, std::size_t count, std::size_t& touched) {
    bool whole = true;
    std::array<std::size_t, Step> decoded;
    std::size_t flat = 0;
    for (std::size_t i = 0; i < Step; ++i) {
      PlaneCursor& plane = planes_[i];
      const std::size_t target = std::min(band + count, plane.capacity);
      // A plane with tokens left has reached the band's start.
      if (plane.written < target && plane.pos < plane.limit) {
        const SampleWindow window{samples(i) + (plane.written - band), target,
                                  band + kBandSamples + kOverflow};
        const std::size_t flat_before = plane.flat;
        if (!Code::decode(source_, plane, window)) return false;
        flat += plane.flat - flat_before;
      }
      decoded[i] = plane.written > band ? std::min(plane.written - band, count) : 0;
      whole = whole && decoded[i] == count;
    }
    std::uint8_t* const out = pixels_.data() + band * Step;
    const std::size_t room = pixels_.size() - band * Step;
    std::array<const std::uint8_t*, Step> inputs;
    for (std::size_t i = 0; i < Step; ++i) inputs[i] = samples(i);
    if (whole && count * Step <= room) {
      if constexpr (!Code::kSummed) {
        interleave_planes<Step, Samples::as_they_stand>(inputs.data(), count, out, room, nullptr);
      } else if (4 * flat >= count * Step) {
        interleave_planes<Step, Samples::summed_flat>(inputs.data(), count, out, room,
                                                      carries_.data());
      } else {
        interleave_planes<Step, Samples::summed>(inputs.data(), count, out, room, carries_.data());
      }
    } else {
      // A band where some plane ends: the positions past its last sample
      // stay zero (and out of its running sum), and the array may end inside
      // the last group. Sums go to a buffer of their own: a plane that goes
      // on refers back to the differences in its history, not to their sums.
      for (std::size_t i = 0; i < Step; ++i) {
        std::uint8_t* const band_samples = Code::kSummed ? sums_[i].data() : samples(i);
        if constexpr (Code::kSummed) {
          carries_[i] = running_sum(samples(i), decoded[i], carries_[i], band_samples);
        }
        std::memset(band_samples + decoded[i], 0, count - decoded[i]);
        inputs[i] = band_samples;
      }
      const std::size_t whole_groups = std::min(count, room / Step);
      interleave_planes<Step, Samples::as_they_stand>(inputs.data(), whole_groups, out, room,
                                                      nullptr);
      for (std::size_t i = 0; i < Step && whole_groups * Step + i < room; ++i) {
        if (whole_groups < count) out[whole_groups * Step + i] = inputs[i][whole_groups];
      }
    }
    // The interleave may write a few zeros past the band.
    touched = band * Step + std::min(room, count * Step + sample_blocks::kBlock);
    // Keep each plane's history (for back-references) and any samples past
    // the band for the next band.
    for (std::size_t i = 0; i < Step; ++i) {
      const PlaneCursor& plane = planes_[i];
      if (plane.written < band + count) continue;  // the plane has ended
      const std::size_t past = plane.written - band - count;
      if (Code::kHistory + past == 0) continue;
      std::uint8_t* const keep = samples(i) - Code::kHistory;
      std::memmove(keep, keep + count, Code::kHistory + past);
    }
    return true;
  }

  Bytes source_;
  MutableBytes pixels_;
  std::array<PlaneCursor, Step> planes_;
  std::array<std::uint8_t, Step> carries_{};
  std::array<std::array<std::uint8_t, kHistory + kBandSamples + kOverflow>, Step> buffers_;
  // A band's sums where some plane ends (the summed code only).
  std::array<std::array<std::uint8_t, Code::kSummed ? kBandSamples : 0>, Step> sums_;
};

// Decodes `Step` planes of `Code` from `source` into `pixels`; returns the
// bytes the planes take, or nothing when the stream breaks a limit.
template <typename Code, std::size_t Step>
std::optional<std::size_t> decode_planes(Bytes source, MutableBytes pixels) {
  if constexpr (Step == 1 && !Code::kSummed) {
    return decode_single_plane<Code>(source, pixels);
  } else {
    BandedDecode<Code, Step> decode(source, pixels);
    // Each plane taken to start where the one before states its end.
    std::array<std::size_t, Step> headers{};
    bool stated = true;
    for (std::size_t i = 1; i < Step && stated; ++i) {
      const std::optional<PlaneHeader> before = Code::read_header(source, headers[i - 1]);
      stated = before && before->end <= source.size();
      // A plane whose stated end comes before its first token is empty.
      if (stated) headers[i] = std::max(before->tokens, static_cast<std::size_t>(before->end));
    }
    std::size_t touched = 0;
    if (stated) {
      const BandedResult<Step> result = decode.run(headers);
      bool placed = result.decoded;
      for (std::size_t i = 1; i < Step && placed; ++i) placed = result.ends[i - 1] == headers[i];
      if (placed) return result.ends[Step - 1];
      touched = result.touched;
    }
    // Where the planes really start.
    std::array<std::size_t, Step> found{};
    for (std::size_t i = 1; i < Step; ++i) {
      const std::optional<std::size_t> end = find_plane_end<Code>(source, found[i - 1]);
      if (!end) return std::nullopt;
      found[i] = *end;
    }
    // The same starts as taken: the stream itself breaks a limit.
    if (stated && found == headers) return std::nullopt;
    if (touched > 0) std::memset(pixels.data(), 0, touched);  // an empty array has no data
    const BandedResult<Step> result = decode.run(found);
    if (!result.decoded) return std::nullopt;
    return result.ends[Step - 1];
  }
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
