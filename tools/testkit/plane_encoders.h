// Token-level builders for writing exact plane streams of the two compressed
// forms of BSS-Graphics pixel data, malformed ones included. The encoders of
// whole pixel arrays are the library's (codecs/engine/*_plane_encoder.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "tools/testkit/byte_writer.h"

namespace quarvel::testkit {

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
