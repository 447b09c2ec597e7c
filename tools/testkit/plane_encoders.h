// Encoders for the two compressed forms of BSS-Graphics pixel data, and
// token-level builders for writing exact plane streams, malformed ones
// included. The encoders take a whole pixel array (row fill bytes included)
// and return the planes from the first plane header to the end of the last
// plane, the bytes a record holds at offset 64.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/bytes.h"
#include "tools/testkit/byte_writer.h"

namespace quarvel::testkit {

// Method 1: runs of 2 to 129 equal samples as run tokens, everything else as
// literal tokens of 1 to 128 samples.
ByteVector encode_rle_planes(Bytes pixels, std::uint32_t bytes_per_pixel);

// Method 2: each plane's samples as differences, its escape byte the least
// frequent difference (the lowest such value on a tie), then the greedy
// longest back-reference (distance 0 to 254, up to 255 samples; distance 0 for
// runs of zero differences) wherever it is shorter than the literals it
// replaces.
ByteVector encode_lz_planes(Bytes pixels, std::uint32_t bytes_per_pixel);

// Method 1 tokens: 1 to 128 literal samples; a run of 2 to 129 copies of
// `value`. Counts outside these ranges throw std::invalid_argument.
ByteVector rle_literals(const ByteVector& samples);
ByteVector rle_run(std::size_t count, std::uint8_t value);

// Method 1 plane: N, the token byte count, then the tokens.
ByteVector rle_plane(const ByteVector& tokens);
// The same with any stated N, for planes whose tokens disagree with it.
ByteVector forged_rle_plane(std::uint32_t stated_token_bytes, const ByteVector& tokens);

// Method 2 tokens: one sample (escaped as E E when it equals the escape); a
// back-reference of `count` samples from `distance` (0 to 254, otherwise
// std::invalid_argument) samples back.
ByteVector lz_literal(std::uint8_t escape, std::uint8_t sample);
ByteVector lz_reference(std::uint8_t escape, std::size_t distance, std::uint8_t count);

// Method 2 plane: escape byte, L = 5 + token bytes, then the tokens.
ByteVector lz_plane(std::uint8_t escape, const ByteVector& tokens);
// The same with any stated L, for planes whose tokens disagree with it.
ByteVector forged_lz_plane(std::uint8_t escape, std::uint32_t stated_length,
                           const ByteVector& tokens);

}  // namespace quarvel::testkit
