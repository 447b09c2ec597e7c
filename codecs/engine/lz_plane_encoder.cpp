#include "codecs/engine/lz_plane_encoder.h"

#include <algorithm>
#include <array>

#include "codecs/engine/plane_encoding.h"

namespace quarvel {
namespace {

constexpr std::size_t kMaxDistance = 254;
constexpr std::size_t kMaxCopy = 255;
constexpr std::size_t kReferenceBytes = 3;

// Matches are looked up by the next four differences; a shorter match never
// saves a byte over literals unless it is full of escapes, which the choice
// of escape makes rare.
constexpr std::size_t kHashedSamples = 4;
constexpr unsigned kHashBits = 13;
// Candidates tried per position: every one in the window with the same next
// four differences. Fewer miss the long matches of smooth pictures, whose
// commonest differences fill the chain with near candidates (24 probes made
// gradients 70% larger); trying them all costs little, since a candidate is
// dropped at its first differing sample and a match of 255 ends the search.
constexpr std::size_t kMaxProbes = 254;
// The window is 254 samples, so a ring of 256 links holds every candidate
// still in reach.
constexpr std::size_t kRingSize = 256;
constexpr std::uint32_t kNoPosition = 0xFFFFFFFF;

void to_differences(std::vector<std::uint8_t>& samples) {
  for (std::size_t k = samples.size(); k-- > 1;) {
    samples[k] = static_cast<std::uint8_t>(samples[k] - samples[k - 1]);
  }
}

std::uint8_t least_frequent(const std::vector<std::uint8_t>& values) {
  std::array<std::size_t, 256> counts{};
  for (std::uint8_t v : values) ++counts[v];
  return static_cast<std::uint8_t>(std::min_element(counts.begin(), counts.end()) - counts.begin());
}

class MatchFinder {
 public:
  explicit MatchFinder(const std::vector<std::uint8_t>& diffs) : diffs_(diffs) {
    heads_.fill(kNoPosition);
  }

  struct Match {
    std::size_t distance = 0;
    std::size_t length = 0;
  };

  // The longest copy that may stand at `k`: a run of zero differences
  // (distance 0) or a match inside the window, overlapping `k` if need be,
  // since the decoder copies one sample at a time.
  Match longest_at(std::size_t k) const {
    const std::size_t limit = std::min(kMaxCopy, diffs_.size() - k);
    const std::uint8_t* here = diffs_.data() + k;
    Match best;
    while (best.length < limit && here[best.length] == 0) ++best.length;
    if (k + kHashedSamples > diffs_.size()) return best;
    std::uint32_t candidate = heads_[hash_at(k)];
    for (std::size_t probe = 0; probe < kMaxProbes && candidate != kNoPosition; ++probe) {
      const std::size_t distance = k - candidate;
      if (distance > kMaxDistance || best.length == limit) break;
      const std::uint8_t* there = diffs_.data() + candidate;
      if (there[best.length] == here[best.length]) {
        std::size_t length = 0;
        while (length < limit && there[length] == here[length]) ++length;
        if (length > best.length) best = Match{distance, length};
      }
      candidate = links_[candidate % kRingSize];
    }
    return best;
  }

  void insert(std::size_t k) {
    if (k + kHashedSamples > diffs_.size()) return;
    std::uint32_t& head = heads_[hash_at(k)];
    links_[k % kRingSize] = head;
    head = static_cast<std::uint32_t>(k);
  }

 private:
  std::size_t hash_at(std::size_t k) const {
    const std::uint8_t* p = diffs_.data() + k;
    const std::uint32_t word = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                               std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    return (word * 2654435761u) >> (32 - kHashBits);
  }

  const std::vector<std::uint8_t>& diffs_;
  std::array<std::uint32_t, std::size_t{1} << kHashBits> heads_;
  std::array<std::uint32_t, kRingSize> links_{};
};

void append_plane_tokens(const std::vector<std::uint8_t>& diffs, std::uint8_t escape,
                         std::vector<std::uint8_t>& out) {
  MatchFinder finder(diffs);
  std::size_t k = 0;
  while (k < diffs.size()) {
    const MatchFinder::Match match = finder.longest_at(k);
    std::size_t literal_cost = 0;
    for (std::size_t j = 0; j < match.length && literal_cost <= kReferenceBytes; ++j) {
      literal_cost += diffs[k + j] == escape ? std::size_t{2} : std::size_t{1};
    }
    if (literal_cost > kReferenceBytes) {
      // The escape value never codes a distance: codes from it upwards mean
      // one less.
      const std::size_t code = match.distance < escape ? match.distance : match.distance + 1;
      out.push_back(escape);
      out.push_back(static_cast<std::uint8_t>(code));
      out.push_back(static_cast<std::uint8_t>(match.length));
      for (std::size_t j = 0; j < match.length; ++j) finder.insert(k + j);
      k += match.length;
    } else {
      out.push_back(diffs[k]);
      if (diffs[k] == escape) out.push_back(escape);
      finder.insert(k);
      ++k;
    }
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encode_lz_planes(Bytes pixels,
                                                          std::uint32_t bytes_per_pixel) {
  if (!is_plane_step(bytes_per_pixel) || pixels.size() >= kMaxEncodedPixelArray) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> out;
  out.reserve(pixels.size() / 2 + 64);
  std::vector<std::uint8_t> diffs;
  for (std::size_t plane = 0; plane < bytes_per_pixel; ++plane) {
    gather_plane(pixels, plane, bytes_per_pixel, diffs);
    to_differences(diffs);
    const std::uint8_t escape = least_frequent(diffs);
    const std::size_t header = out.size();
    out.push_back(escape);
    append_u32(out, 0);
    append_plane_tokens(diffs, escape, out);
    store_u32(out, header + 1, static_cast<std::uint32_t>(out.size() - header));
  }
  return out;
}

}  // namespace quarvel
