#include "tools/testkit/plane_encoders.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

#include "engine_images/plane_layout.h"

namespace quarvel::testkit {
namespace {

constexpr std::size_t kMaxLiterals = 128;
constexpr std::size_t kMinRun = 2;
constexpr std::size_t kMaxRun = 129;
constexpr std::size_t kMaxDistance = 254;
constexpr std::size_t kMaxReference = 255;
constexpr std::size_t kReferenceBytes = 3;

ByteVector plane_samples(Bytes pixels, std::size_t plane, std::size_t step) {
  ByteVector samples(plane_sample_count(pixels.size(), plane, step));
  for (std::size_t k = 0; k < samples.size(); ++k) samples[k] = pixels[plane + k * step];
  return samples;
}

std::uint32_t length_field(std::size_t value) {
  if (value > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("plane too long for its 32-bit length field");
  }
  return static_cast<std::uint32_t>(value);
}

void append(ByteVector& out, const ByteVector& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

ByteVector rle_tokens(const ByteVector& samples) {
  ByteVector tokens;
  std::size_t literal_start = 0;
  std::size_t k = 0;
  auto flush_literals = [&] {
    while (literal_start < k) {
      const std::size_t count = std::min(kMaxLiterals, k - literal_start);
      const auto first = samples.begin() + static_cast<std::ptrdiff_t>(literal_start);
      append(tokens, rle_literals(ByteVector(first, first + static_cast<std::ptrdiff_t>(count))));
      literal_start += count;
    }
  };
  while (k < samples.size()) {
    std::size_t run = 1;
    while (k + run < samples.size() && run < kMaxRun && samples[k + run] == samples[k]) ++run;
    if (run >= kMinRun) {
      flush_literals();
      append(tokens, rle_run(run, samples[k]));
      k += run;
      literal_start = k;
    } else {
      ++k;
    }
  }
  flush_literals();
  return tokens;
}

ByteVector differences(const ByteVector& samples) {
  ByteVector diffs(samples.size());
  for (std::size_t k = 0; k < samples.size(); ++k) {
    diffs[k] = k == 0 ? samples[0] : static_cast<std::uint8_t>(samples[k] - samples[k - 1]);
  }
  return diffs;
}

std::uint8_t least_frequent(const ByteVector& values) {
  std::array<std::size_t, 256> counts{};
  for (std::uint8_t v : values) ++counts[v];
  const auto least = std::min_element(counts.begin(), counts.end());
  return static_cast<std::uint8_t>(least - counts.begin());
}

struct Match {
  std::size_t distance = 0;
  std::size_t length = 0;
};

// Distance 0 stands for a run of zero differences: the decoder leaves those
// positions at the array's zeros.
Match longest_match(const ByteVector& diffs, std::size_t k) {
  const std::size_t limit = std::min(kMaxReference, diffs.size() - k);
  Match best;
  while (best.length < limit && diffs[k + best.length] == 0) ++best.length;
  const std::size_t farthest = std::min(kMaxDistance, k);
  for (std::size_t distance = 1; distance <= farthest && best.length < limit; ++distance) {
    std::size_t length = 0;
    // The source may overlap the samples being coded: the decoder copies one
    // sample at a time, so it has them by the time it reads them.
    while (length < limit && diffs[k + length] == diffs[k + length - distance]) ++length;
    if (length > best.length) best = Match{distance, length};
  }
  return best;
}

ByteVector lz_tokens(const ByteVector& diffs, std::uint8_t escape) {
  ByteVector tokens;
  std::size_t k = 0;
  while (k < diffs.size()) {
    const Match match = longest_match(diffs, k);
    std::size_t literal_cost = 0;
    for (std::size_t j = 0; j < match.length; ++j)
      literal_cost += diffs[k + j] == escape ? std::size_t{2} : std::size_t{1};
    if (literal_cost > kReferenceBytes) {
      append(tokens, lz_reference(escape, match.distance, static_cast<std::uint8_t>(match.length)));
      k += match.length;
    } else {
      append(tokens, lz_literal(escape, diffs[k]));
      ++k;
    }
  }
  return tokens;
}

}  // namespace

ByteVector encode_rle_planes(Bytes pixels, std::uint32_t bytes_per_pixel) {
  ByteVector stream;
  for (std::size_t plane = 0; plane < bytes_per_pixel; ++plane) {
    append(stream, rle_plane(rle_tokens(plane_samples(pixels, plane, bytes_per_pixel))));
  }
  return stream;
}

ByteVector encode_lz_planes(Bytes pixels, std::uint32_t bytes_per_pixel) {
  ByteVector stream;
  for (std::size_t plane = 0; plane < bytes_per_pixel; ++plane) {
    const ByteVector diffs = differences(plane_samples(pixels, plane, bytes_per_pixel));
    const std::uint8_t escape = least_frequent(diffs);
    append(stream, lz_plane(escape, lz_tokens(diffs, escape)));
  }
  return stream;
}

ByteVector rle_literals(const ByteVector& samples) {
  if (samples.empty() || samples.size() > kMaxLiterals) {
    throw std::invalid_argument("a literal token holds 1 to 128 samples");
  }
  ByteVector token{static_cast<std::uint8_t>(samples.size() - 1)};
  append(token, samples);
  return token;
}

ByteVector rle_run(std::size_t count, std::uint8_t value) {
  if (count < kMinRun || count > kMaxRun) {
    throw std::invalid_argument("a run token holds 2 to 129 samples");
  }
  return {static_cast<std::uint8_t>(257 - count), value};
}

ByteVector rle_plane(const ByteVector& tokens) {
  return forged_rle_plane(length_field(tokens.size()), tokens);
}

ByteVector forged_rle_plane(std::uint32_t stated_token_bytes, const ByteVector& tokens) {
  return ByteWriter().u32(stated_token_bytes).bytes(tokens).take();
}

ByteVector lz_literal(std::uint8_t escape, std::uint8_t sample) {
  if (sample == escape) return {escape, escape};
  return {sample};
}

ByteVector lz_reference(std::uint8_t escape, std::size_t distance, std::uint8_t count) {
  if (distance > kMaxDistance) throw std::invalid_argument("distances run from 0 to 254");
  // The escape value never codes a distance: codes from it upwards mean one less.
  const std::size_t code = distance < escape ? distance : distance + 1;
  return {escape, static_cast<std::uint8_t>(code), count};
}

ByteVector lz_plane(std::uint8_t escape, const ByteVector& tokens) {
  if (tokens.size() > std::numeric_limits<std::uint32_t>::max() - 5) {
    throw std::length_error("plane too long for its 32-bit length field");
  }
  return forged_lz_plane(escape, static_cast<std::uint32_t>(5 + tokens.size()), tokens);
}

ByteVector forged_lz_plane(std::uint8_t escape, std::uint32_t stated_length,
                           const ByteVector& tokens) {
  return ByteWriter().u8(escape).u32(stated_length).bytes(tokens).take();
}

}  // namespace quarvel::testkit
