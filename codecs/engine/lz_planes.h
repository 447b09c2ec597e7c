// Escape-coded back-reference pixel planes with a running sum (BSS-Graphics
// compression 2).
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
// Each plane is an escape byte E and a 32-bit length L counting these 5
// header bytes, then tokens: a byte other than E is one sample; E E is the
// sample E; E a n copies n samples from d back in the same plane (d = a below
// E, a - 1 above it), one byte at a time so that short distances repeat.
// After its tokens every sample but the first has its predecessor added
// (modulo 256). A token that starts before the plane's stated end is read
// whole; an L below 5 makes an empty plane of 5 bytes.
//
// Returns the number of source bytes the planes take (where an 8-bit image's
// palette starts), or nothing when the stream does not fit: a header or token
// reaches past the end of `source`, a plane codes more samples than it has
// positions in `pixels`, a back-reference's distance exceeds the samples its
// plane has written (even one that copies nothing), or `bytes_per_pixel` is
// not 1, 3 or 4. On failure `pixels` may hold part of the image.
std::optional<std::size_t> decode_lz_planes(Bytes source, MutableBytes pixels,
                                            std::uint32_t bytes_per_pixel);

}  // namespace quarvel
