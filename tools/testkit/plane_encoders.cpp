/*
 * Builds compressed planes from hand-picked tokens. A caller makes tokens one at a time, joins
 * their bytes and passes them to a plane function, which puts the header in front. The plain plane
 * functions work out the true length and hand it to their forged counterparts, which write any
 * stated length unchecked.
 */
#include "tools/testkit/plane_encoders.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace quarvel::testkit {
namespace {

constexpr std::size_t kMaxLiterals = 128;
constexpr std::size_t kMinRun = 2;
constexpr std::size_t kMaxRun = 129;
constexpr std::size_t kMaxDistance = 254;

std::uint32_t length_field(std::size_t value) {
  if (value > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("plane too long for its 32-bit length field");
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

ByteVector rle_literals(const ByteVector& samples) {
  if (samples.empty() || samples.size() > kMaxLiterals) {
    throw std::invalid_argument("a literal token holds 1 to 128 samples");
  }
  ByteVector token(samples.size() + 1);
  // Storing the count less one keeps control bytes at 0 to 127, apart from those of runs.
  token[0] = static_cast<std::uint8_t>(samples.size() - 1);
  std::copy(samples.begin(), samples.end(), token.begin() + 1);
  return token;
}

ByteVector rle_run(std::size_t count, std::uint8_t value) {
  if (count < kMinRun || count > kMaxRun) {
    throw std::invalid_argument("a run token holds 2 to 129 samples");
  }
  // 2 copies give 255 and 129 give 128, so a run's control byte has its top bit set.
  return {static_cast<std::uint8_t>(257 - count), value};
}

ByteVector rle_plane(const ByteVector& tokens) {
  // The field counts token bytes only, not its own four.
  return forged_rle_plane(length_field(tokens.size()), tokens);
}

ByteVector forged_rle_plane(std::uint32_t stated_token_bytes, const ByteVector& tokens) {
  return ByteWriter().u32(stated_token_bytes).bytes(tokens).take();
}

ByteVector lz_literal(std::uint8_t escape, std::uint8_t sample) {
  // A single escape byte would be read as the start of a reference.
  if (sample == escape) return {escape, escape};
  return {sample};
}

ByteVector lz_reference(std::uint8_t escape, std::size_t distance, std::uint8_t count) {
  if (distance > kMaxDistance) throw std::invalid_argument("distances run from 0 to 254");
  // The escape value never codes a distance: codes from it upwards mean one less.
  const std::size_t code = distance < escape ? distance : distance + 1;
  // With escape 10, distance 9 is coded as 9 and distance 10 as 11. Distance 254 becomes at most
  // 255, so the code fits its byte.
  return {escape, static_cast<std::uint8_t>(code), count};
}

ByteVector lz_plane(std::uint8_t escape, const ByteVector& tokens) {
  // Leaves room for the five header bytes, so the sum below fits 32 bits.
  if (tokens.size() > std::numeric_limits<std::uint32_t>::max() - 5) {
    throw std::length_error("plane too long for its 32-bit length field");
  }
  return forged_lz_plane(escape, static_cast<std::uint32_t>(5 + tokens.size()), tokens);
}

ByteVector forged_lz_plane(std::uint8_t escape, std::uint32_t stated_length,
                           const ByteVector& tokens) {
  return ByteWriter().u8(escape).u32(stated_length).bytes(tokens).take();
}

}  // namespace quarvel::testkit
