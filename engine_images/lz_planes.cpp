#include "engine_images/lz_planes.h"

#include <cstring>

#include "engine_images/plane_walk.h"
#include "engine_images/running_sum.h"

namespace quarvel {
namespace {

constexpr std::size_t kPlaneHeaderBytes = 5;  // escape byte and 32-bit plane length

// How many of the `size` bytes at `bytes` come before the first `value` (all
// of them when there is none). Stretches of literals are often a byte or two
// long, where a library search costs more than it saves, so the first bytes
// are looked at here.
std::size_t bytes_before(const std::uint8_t* bytes, std::size_t size, std::uint8_t value) {
  const std::size_t near = std::min<std::size_t>(size, 16);
  for (std::size_t i = 0; i < near; ++i) {
    if (bytes[i] == value) return i;
  }
  if (near == size) return size;
  const void* found = std::memchr(bytes + near, value, size - near);
  return found == nullptr
             ? size
             : static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes);
}

// Method 2 as a plane code of the shared walk: an escape byte E and a 32-bit
// length counting the header, then literals (any byte but E), escaped
// literals (E E) and back-references (E a n), and a running sum over the
// plane's samples once they are all decoded.
struct BackReferenceCode {
  struct Header {
    std::size_t tokens = 0;
    std::uint64_t end = 0;
    std::uint8_t escape = 0;
  };

  static std::optional<Header> read_header(Bytes source, std::size_t pos) {
    if (!range_fits(source.size(), pos, kPlaneHeaderBytes)) return std::nullopt;
    // The length counts the header itself; one below 5 ends the plane before
    // its first token.
    return Header{pos + kPlaneHeaderBytes, std::uint64_t{pos} + *load_u32(source, pos + 1),
                  source[pos]};
  }

  // Past the literals or the one escaped token at `pos`, or nothing when a
  // token reaches past the record. Literals are one byte each, so a stretch
  // of them ends at the next escape byte or at the plane's limit.
  static std::optional<std::size_t> skip_tokens(Bytes source, std::size_t pos,
                                                const plane_walk::PlaneTokens& plane) {
    if (source[pos] != plane.escape) {
      return pos + bytes_before(source.data() + pos, plane.limit - pos, plane.escape);
    }
    if (source.size() - pos < 2) return std::nullopt;
    const std::size_t size = source[pos + 1] == plane.escape ? 2 : 3;
    if (size > source.size() - pos) return std::nullopt;
    return pos + size;
  }

  static std::optional<std::size_t> decode_token(Bytes tokens, std::size_t pos,
                                                 const plane_walk::PlaneTokens& plane,
                                                 plane_walk::SampleSink& sink) {
    const std::uint8_t escape = plane.escape;
    if (tokens[pos] != escape) {
      // A stretch of literals up to the next escape byte, the plane's limit,
      // the plane's room in the array or the band's want, whichever comes
      // first; with no room at all the literal breaks the limits.
      const std::size_t room = std::min(plane.limit - pos, sink.room());
      if (room == 0) return std::nullopt;
      const std::size_t span = std::min(room, sink.wanted());
      const std::size_t count = bytes_before(tokens.data() + pos, span, escape);
      std::memcpy(sink.next(), tokens.data() + pos, count);
      sink.advance(count);
      return pos + count;
    }
    if (tokens.size() - pos < 2) return std::nullopt;
    const std::uint8_t code = tokens[pos + 1];
    if (code == escape) {
      if (sink.room() == 0) return std::nullopt;
      *sink.next() = escape;
      sink.advance(1);
      return pos + 2;
    }
    if (tokens.size() - pos < 3) return std::nullopt;
    const std::size_t count = tokens[pos + 2];
    // The escape value itself never codes a distance, so the codes above it
    // shift down by one and 0..254 each have exactly one code.
    const std::size_t distance = code < escape ? code : code - std::size_t{1};
    if (distance > sink.written() || count > sink.room()) return std::nullopt;
    if (count != 0) {
      std::uint8_t* const out = sink.next();
      if (distance == 0) {
        // Each position copied onto itself keeps the zero it would hold in
        // a cleared array; the running sum turns these into repeats.
        std::memset(out, 0, count);
      } else if (distance >= count) {
        std::memcpy(out, out - distance, count);
      } else {
        // Byte by byte in increasing order: a distance below the count
        // repeats the samples just copied.
        for (std::size_t j = 0; j < count; ++j) out[j] = out[j - distance];
      }
      sink.advance(count);
    }
    return pos + 3;
  }

  // The stream codes each sample after the first as its difference from the
  // one before it in the plane, across rows and row fill bytes alike; the sum
  // runs from band to band and stops at the last sample written.
  struct Finish {
    std::uint8_t carry = 0;
    const std::uint8_t* band(const std::uint8_t* samples, std::size_t decoded, std::size_t count,
                             std::uint8_t* out) {
      carry = running_sum(samples, decoded, carry, out);
      std::memset(out + decoded, 0, count - decoded);
      return out;
    }
  };
};

}  // namespace

std::optional<std::size_t> decode_lz_planes(Bytes source, MutableBytes pixels,
                                            std::uint32_t bytes_per_pixel) {
  return plane_walk::decode_all<BackReferenceCode>(source, pixels, bytes_per_pixel);
}

}  // namespace quarvel
