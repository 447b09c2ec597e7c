#include "engine_images/lz_planes.h"

#include <bit>
#include <cstring>

#include "engine_images/plane_walk.h"
#include "engine_images/running_sum.h"
#include "engine_images/sse2.h"

namespace quarvel {
namespace {

constexpr std::size_t kPlaneHeaderBytes = 5;  // escape byte and 32-bit plane length

// How many of the `size` bytes at `bytes` come before the first `value` (all
// of them when there is none), sixteen bytes a step where the processor has
// vector registers: stretches of literals run from a byte to thousands.
std::size_t bytes_before(const std::uint8_t* bytes, std::size_t size, std::uint8_t value) {
  std::size_t i = 0;
#ifdef QUARVEL_SSE2
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(value));
  for (; i + 16 <= size; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
    if (hits != 0) return i + static_cast<std::size_t>(std::countr_zero(hits));
  }
#endif
  for (; i < size; ++i) {
    if (bytes[i] == value) return i;
  }
  return size;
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
      return pos + sink.copy_until(tokens.data() + pos, span, escape);
    }
    if (tokens.size() - pos < 2) return std::nullopt;
    const std::uint8_t code = tokens[pos + 1];
    if (code == escape) {
      if (sink.room() == 0) return std::nullopt;
      sink.fill(escape, 1);
      return pos + 2;
    }
    if (tokens.size() - pos < 3) return std::nullopt;
    const std::size_t count = tokens[pos + 2];
    // The escape value itself never codes a distance, so the codes above it
    // shift down by one and 0..254 each have exactly one code.
    const std::size_t distance = code < escape ? code : code - std::size_t{1};
    if (distance > sink.written() || count > sink.room()) return std::nullopt;
    sink.repeat(distance, count);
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
