#include "engine_images/rle_planes.h"

#include <cstring>

#include "engine_images/plane_walk.h"

namespace quarvel {
namespace {

// Method 1 as a plane code of the shared walk: a 32-bit token count, then
// literal tokens (c <= 0x7F, c + 1 samples follow) and run tokens (one byte
// repeated 257 - c times).
struct RunLengthCode {
  struct Header {
    std::size_t tokens = 0;
    std::uint64_t end = 0;
    std::uint8_t escape = 0;
  };

  static std::optional<Header> read_header(Bytes source, std::size_t pos) {
    const std::optional<std::uint32_t> token_bytes = load_u32(source, pos);
    if (!token_bytes) return std::nullopt;
    return Header{pos + 4, std::uint64_t{pos} + 4 + *token_bytes, 0};
  }

  // Past the token at `pos`, or nothing when it reaches past the record.
  static std::optional<std::size_t> skip_tokens(Bytes source, std::size_t pos,
                                                const plane_walk::PlaneTokens&) {
    const std::uint8_t control = source[pos];
    const std::size_t size = control < 0x80 ? std::size_t{2} + control : 2;
    if (size > source.size() - pos) return std::nullopt;
    return pos + size;
  }

  static std::optional<std::size_t> decode_token(Bytes tokens, std::size_t pos,
                                                 const plane_walk::PlaneTokens&,
                                                 plane_walk::SampleSink& sink) {
    const std::uint8_t control = tokens[pos];
    if (control < 0x80) {
      const std::size_t count = control + std::size_t{1};
      if (count > tokens.size() - pos - 1 || count > sink.room()) return std::nullopt;
      sink.copy(tokens.data() + pos + 1, count, tokens.size() - pos - 1);
      return pos + 1 + count;
    }
    const std::size_t count = std::size_t{257} - control;
    if (tokens.size() - pos < 2 || count > sink.room()) return std::nullopt;
    sink.fill(tokens[pos + 1], count);
    return pos + 2;
  }

  // The samples are the pixel bytes as they stand; positions no token
  // reached are zero.
  struct Finish {
    const std::uint8_t* band(std::uint8_t* samples, std::size_t decoded, std::size_t count,
                             std::uint8_t*) {
      std::memset(samples + decoded, 0, count - decoded);
      return samples;
    }
  };
};

}  // namespace

std::optional<std::size_t> decode_rle_planes(Bytes source, MutableBytes pixels,
                                             std::uint32_t bytes_per_pixel) {
  return plane_walk::decode_all<RunLengthCode>(source, pixels, bytes_per_pixel);
}

}  // namespace quarvel
