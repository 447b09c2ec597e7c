#include "codecs/picture/png_row_filter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "codecs/sse2.h"

namespace quarvel {
namespace {

// Differences are summed capped: a large one costs a literal of about a
// byte whatever its size, so noise weighs the same under either filter and
// the parts that do compress decide.
constexpr std::uint8_t kLargestCounted = 8;

unsigned magnitude(std::uint8_t difference) {
  return std::min<unsigned>(difference < 128 ? difference : 256U - difference, kLargestCounted);
}

// The sum of the magnitudes of the differences, `row` less `base`, in the
// first 16 of every 64 bytes of `size`: a sample is estimate enough, and a
// quarter of the work.
std::uint64_t sampled_difference_sum(const std::uint8_t* row, const std::uint8_t* base,
                                     std::size_t size) {
  constexpr std::size_t kSample = 16;
  constexpr std::size_t kStep = 64;
  std::uint64_t sum = 0;
  std::size_t i = 0;
#ifdef QUARVEL_SSE2
  const __m128i zero = _mm_setzero_si128();
  const __m128i largest = _mm_set1_epi8(static_cast<char>(kLargestCounted));
  __m128i sums = zero;
  for (; i + kSample <= size; i += kStep) {
    const __m128i difference =
        _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i)));
    const __m128i magnitudes =
        _mm_min_epu8(_mm_min_epu8(difference, _mm_sub_epi8(zero, difference)), largest);
    sums = _mm_add_epi64(sums, _mm_sad_epu8(magnitudes, zero));
  }
  std::uint64_t lanes[2];
  std::memcpy(lanes, &sums, sizeof(lanes));
  sum = lanes[0] + lanes[1];
#endif
  for (; i < size; i += kStep) {
    for (std::size_t k = i; k < i + kSample && k < size; ++k) {
      sum += magnitude(static_cast<std::uint8_t>(row[k] - base[k]));
    }
  }
  return sum;
}

// The position a stored byte takes in the PNG row: red and blue change
// places in pixels of 3 and 4 bytes.
std::size_t png_position(std::size_t i, unsigned bytes_per_pixel) {
  if (bytes_per_pixel < 3) return i;
  const std::size_t channel = i % bytes_per_pixel;
  return channel == 0 ? i + 2 : channel == 2 ? i - 2 : i;
}

// The differences of whole pixels from `from` on, red and blue swapped.
template <std::size_t N>
void filter_pixels(const std::uint8_t* row, const std::uint8_t* base, std::size_t back,
                   std::size_t from, std::size_t size, std::uint8_t* filtered) {
  std::size_t i = from;
#ifdef QUARVEL_SSE2
  if constexpr (N == 4) {
    // Four pixels a step, red and blue swapped in each 32-bit lane (the
    // hottest loop of a --png run).
    const __m128i red_and_blue = _mm_set1_epi32(0xFF);
    const __m128i green_and_alpha = _mm_set1_epi32(static_cast<int>(0xFF00FF00U));
    for (; i + 16 <= size; i += 16) {
      const __m128i difference =
          _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i - back)));
      const __m128i swapped =
          _mm_or_si128(_mm_and_si128(difference, green_and_alpha),
                       _mm_or_si128(_mm_and_si128(_mm_srli_epi32(difference, 16), red_and_blue),
                                    _mm_slli_epi32(_mm_and_si128(difference, red_and_blue), 16)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(filtered + i), swapped);
    }
  }
#endif
  for (; i + N <= size; i += N) {
    const std::uint8_t* pixel = row + i;
    const std::uint8_t* predicted = base + i - back;
    filtered[i] = static_cast<std::uint8_t>(pixel[2] - predicted[2]);
    filtered[i + 1] = static_cast<std::uint8_t>(pixel[1] - predicted[1]);
    filtered[i + 2] = static_cast<std::uint8_t>(pixel[0] - predicted[0]);
    if constexpr (N == 4) filtered[i + 3] = static_cast<std::uint8_t>(pixel[3] - predicted[3]);
  }
}

}  // namespace

PngFilter choose_png_filter(Bytes row, Bytes above, unsigned bytes_per_pixel) {
  if (above.empty() || row.size() <= bytes_per_pixel) return PngFilter::sub;
  // Both sums over the same bytes: from the second pixel on.
  const std::size_t size = row.size() - bytes_per_pixel;
  const std::uint8_t* rest = row.data() + bytes_per_pixel;
  const std::uint64_t sub = sampled_difference_sum(rest, row.data(), size);
  const std::uint64_t up = sampled_difference_sum(rest, above.data() + bytes_per_pixel, size);
  return up < sub ? PngFilter::up : PngFilter::sub;
}

void filter_png_row(PngFilter filter, Bytes row, Bytes above, unsigned bytes_per_pixel,
                    std::span<std::uint8_t> out) {
  out[0] = static_cast<std::uint8_t>(filter);
  std::uint8_t* filtered = out.data() + 1;
  const std::size_t size = row.size();
  std::size_t i = 0;
  if (filter == PngFilter::sub) {
    for (; i < bytes_per_pixel && i < size; ++i) {
      filtered[png_position(i, bytes_per_pixel)] = row[i];
    }
  }
  // From here on, the byte at `at` is predicted by `base[at - back]`.
  const std::uint8_t* base = filter == PngFilter::up ? above.data() : row.data();
  const std::size_t back = filter == PngFilter::up ? 0 : bytes_per_pixel;
  switch (bytes_per_pixel) {
    case 1:
      for (; i < size; ++i) filtered[i] = static_cast<std::uint8_t>(row[i] - base[i - back]);
      return;
    case 3:
      filter_pixels<3>(row.data(), base, back, i, size, filtered);
      return;
    default:
      filter_pixels<4>(row.data(), base, back, i, size, filtered);
      return;
  }
}

}  // namespace quarvel
