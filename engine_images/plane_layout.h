// How a pixel array splits into planes for the two compressed forms of
// BSS-Graphics pixel data: the array is one flat byte sequence (row fill
// bytes included), and plane i holds positions i, i + step, i + 2 * step, ...
// without restarting at row boundaries.
#pragma once

#include <cstddef>

namespace quarvel {

// Number of positions of `plane` in an array of `size` bytes split into
// `step` planes: the most samples that plane may code.
constexpr std::size_t plane_sample_count(std::size_t size, std::size_t plane, std::size_t step) {
  if (plane >= size) return 0;
  return (size - plane - 1) / step + 1;
}

}  // namespace quarvel
