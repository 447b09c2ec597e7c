// Size arithmetic checked in one place: strides, array sizes, file sizes and
// offset + length sums never wrap.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace quarvel {

constexpr std::optional<std::uint64_t> checked_add(std::uint64_t a, std::uint64_t b) {
  if (a > std::numeric_limits<std::uint64_t>::max() - b) return std::nullopt;
  return a + b;
}

constexpr std::optional<std::uint64_t> checked_mul(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::nullopt;
  return a * b;
}

// Bytes per row of a BMP-style pixel array: width x bytes per pixel, rounded
// up to a multiple of four.
constexpr std::optional<std::uint64_t> padded_stride(std::uint64_t width,
                                                     std::uint64_t bytes_per_pixel) {
  auto row = checked_mul(width, bytes_per_pixel);
  if (!row) return std::nullopt;
  auto padded = checked_add(*row, 3);
  if (!padded) return std::nullopt;
  return *padded & ~std::uint64_t{3};
}

// Narrows to 32 bits when the value fits.
constexpr std::optional<std::uint32_t> fit_u32(std::optional<std::uint64_t> value) {
  if (!value || *value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

}  // namespace quarvel
