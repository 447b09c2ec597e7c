// How a pixel array splits into planes for the two compressed forms of
// BSS-Graphics pixel data: the array is one flat byte sequence (row fill
// bytes included), and plane i holds positions i, i + step, i + 2 * step, ...
// without restarting at row boundaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace quarvel {

// Number of positions of `plane` in an array of `size` bytes split into
// `step` planes: the most samples that plane may code.
constexpr std::size_t plane_sample_count(std::size_t size, std::size_t plane, std::size_t step) {
  if (plane >= size) return 0;
  return (size - plane - 1) / step + 1;
}

// Runs `decode` with the step as a compile-time constant, so sample loops
// run with a constant stride; other pixel sizes are not decoded.
template <typename Decode>
std::optional<std::size_t> with_plane_step(std::uint32_t bytes_per_pixel, Decode decode) {
  switch (bytes_per_pixel) {
    case 1:
      return decode(std::integral_constant<std::size_t, 1>{});
    case 3:
      return decode(std::integral_constant<std::size_t, 3>{});
    case 4:
      return decode(std::integral_constant<std::size_t, 4>{});
    default:
      return std::nullopt;
  }
}

}  // namespace quarvel
