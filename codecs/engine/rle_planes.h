// Run-length coded pixel planes (BSS-Graphics compression 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/bytes.h"

namespace quarvel {

// Decodes `bytes_per_pixel` planes (1, 3 or 4) from `source`, the record's
// bytes from the first plane to the record's end, straight into `pixels`,
// which arrives zero-filled; positions no token reaches stay as they are.
//
// Each plane is a 32-bit count N of token bytes, then tokens: c <= 0x7F is
// followed by c + 1 literal samples, c >= 0x80 by one byte repeated 257 - c
// times. A token that starts before the plane's stated end is read whole.
//
// Returns the number of source bytes the planes take (where an 8-bit image's
// palette starts), or nothing when the stream does not fit: a header or token
// reaches past the end of `source`, a plane codes more samples than it has
// positions in `pixels`, or `bytes_per_pixel` is not 1, 3 or 4. On failure
// `pixels` may hold part of the image.
std::optional<std::size_t> decode_rle_planes(Bytes source, MutableBytes pixels,
                                             std::uint32_t bytes_per_pixel);

}  // namespace quarvel
