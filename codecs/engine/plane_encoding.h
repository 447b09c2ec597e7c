// What the two plane encoders share: gathering one plane's samples and the
// size limit of their length fields (written with base/bytes.h's stores).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/bytes.h"
#include "codecs/engine/plane_layout.h"

namespace quarvel {

// Largest pixel array the encoders take: no plane of it, however it codes,
// overflows a 32-bit length field (literal tokens grow a plane by at most
// 1/128, and the least frequent escape byte escapes at most 1/256 of it).
inline constexpr std::size_t kMaxEncodedPixelArray = std::size_t{1} << 31;

inline bool is_plane_step(std::uint32_t bytes_per_pixel) {
  return bytes_per_pixel == 1 || bytes_per_pixel == 3 || bytes_per_pixel == 4;
}

// Samples k = 0, 1, ... of `plane`: the bytes at plane + k * step.
inline void gather_plane(Bytes pixels, std::size_t plane, std::size_t step,
                         std::vector<std::uint8_t>& samples) {
  samples.resize(plane_sample_count(pixels.size(), plane, step));
  if (samples.empty()) return;  // the plane has no position: not even a pointer to it
  const std::uint8_t* in = pixels.data() + plane;
  for (std::size_t k = 0; k < samples.size(); ++k) samples[k] = in[k * step];
}

}  // namespace quarvel
