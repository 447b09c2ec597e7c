// The plane decoders in their plainest form: one plane after the other,
// one strided store per sample, straight into an array that arrives cleared.
// The program's decoders walk the planes side by side in bands; the tests
// and the plane fuzz harness hold them to these, result and pixels alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/bytes.h"

namespace quarvel::testkit {

// Same arguments and results as decode_rle_planes and decode_lz_planes;
// `pixels` must arrive zero-filled.
std::optional<std::size_t> reference_decode_rle_planes(Bytes source, MutableBytes pixels,
                                                       std::uint32_t bytes_per_pixel);
std::optional<std::size_t> reference_decode_lz_planes(Bytes source, MutableBytes pixels,
                                                      std::uint32_t bytes_per_pixel);

}  // namespace quarvel::testkit
