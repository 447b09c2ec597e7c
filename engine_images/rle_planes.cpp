#include "engine_images/rle_planes.h"

#include <algorithm>

#include "engine_images/plane_layout.h"

namespace quarvel {
namespace {

// The step is a template argument so that the sample loops run with a
// constant stride.
template <std::size_t Step>
std::optional<std::size_t> decode_planes(Bytes source, MutableBytes pixels) {
  const std::uint8_t* const in = source.data();
  const std::size_t in_size = source.size();
  std::size_t pos = 0;
  for (std::size_t plane = 0; plane < Step; ++plane) {
    const std::optional<std::uint32_t> token_bytes = load_u32(source, pos);
    if (!token_bytes) return std::nullopt;
    pos += 4;
    // The stated end only decides whether another token starts; a stated end
    // past the record is harmless until a token would start beyond its last byte.
    const std::uint64_t plane_end = std::uint64_t{pos} + *token_bytes;
    const std::size_t token_limit =
        static_cast<std::size_t>(std::min<std::uint64_t>(plane_end, in_size));
    const std::size_t capacity = plane_sample_count(pixels.size(), plane, Step);
    std::uint8_t* const samples = pixels.data() + std::min(plane, pixels.size());
    std::size_t written = 0;

    while (pos < token_limit) {
      const std::uint8_t control = in[pos];
      if (control < 0x80) {
        const std::size_t count = control + std::size_t{1};
        if (count > in_size - pos - 1 || count > capacity - written) return std::nullopt;
        const std::uint8_t* const literals = in + pos + 1;
        std::uint8_t* const out = samples + written * Step;
        for (std::size_t j = 0; j < count; ++j) out[j * Step] = literals[j];
        pos += 1 + count;
        written += count;
      } else {
        const std::size_t count = std::size_t{257} - control;
        if (in_size - pos < 2 || count > capacity - written) return std::nullopt;
        const std::uint8_t value = in[pos + 1];
        std::uint8_t* const out = samples + written * Step;
        for (std::size_t j = 0; j < count; ++j) out[j * Step] = value;
        pos += 2;
        written += count;
      }
    }
    // The record ended while the plane still promised tokens.
    if (pos < plane_end) return std::nullopt;
  }
  return pos;
}

}  // namespace

std::optional<std::size_t> decode_rle_planes(Bytes source, MutableBytes pixels,
                                             std::uint32_t bytes_per_pixel) {
  return with_plane_step(bytes_per_pixel, [&](auto step) {
    return decode_planes<decltype(step)::value>(source, pixels);
  });
}

}  // namespace quarvel
