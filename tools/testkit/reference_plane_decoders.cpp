#include "tools/testkit/reference_plane_decoders.h"

#include <algorithm>

#include "codecs/engine/plane_layout.h"

namespace quarvel::testkit {
namespace {

constexpr std::size_t kPlaneHeaderBytes = 5;  // escape byte and 32-bit plane length

template <std::size_t Step>
std::optional<std::size_t> rle_planes_of(Bytes source, MutableBytes pixels) {
  const std::uint8_t* const in = source.data();
  const std::size_t in_size = source.size();
  std::size_t pos = 0;
  for (std::size_t plane = 0; plane < Step; ++plane) {
    const std::optional<std::uint32_t> token_bytes = load_u32(source, pos);
    if (!token_bytes) return std::nullopt;
    pos += 4;
    // The stated end only decides whether another token starts; a stated end
    // past the record is harmless until a token would start beyond its last byte.
    const std::uint64_t plane_end = std::uint64_t{pos} + *token_bytes;
    const std::size_t token_limit =
        static_cast<std::size_t>(std::min<std::uint64_t>(plane_end, in_size));
    const std::size_t capacity = plane_sample_count(pixels.size(), plane, Step);
    std::uint8_t* const samples = pixels.data() + std::min(plane, pixels.size());
    std::size_t written = 0;

    while (pos < token_limit) {
      const std::uint8_t control = in[pos];
      if (control < 0x80) {
        const std::size_t count = control + std::size_t{1};
        if (count > in_size - pos - 1 || count > capacity - written) return std::nullopt;
        const std::uint8_t* const literals = in + pos + 1;
        std::uint8_t* const out = samples + written * Step;
        for (std::size_t j = 0; j < count; ++j) out[j * Step] = literals[j];
        pos += 1 + count;
        written += count;
      } else {
        const std::size_t count = std::size_t{257} - control;
        if (in_size - pos < 2 || count > capacity - written) return std::nullopt;
        const std::uint8_t value = in[pos + 1];
        std::uint8_t* const out = samples + written * Step;
        for (std::size_t j = 0; j < count; ++j) out[j * Step] = value;
        pos += 2;
        written += count;
      }
    }
    // The record ended while the plane still promised tokens.
    if (pos < plane_end) return std::nullopt;
  }
  return pos;
}

template <std::size_t Step>
std::optional<std::size_t> lz_planes_of(Bytes source, MutableBytes pixels) {
  const std::uint8_t* const in = source.data();
  const std::size_t in_size = source.size();
  std::size_t pos = 0;
  for (std::size_t plane = 0; plane < Step; ++plane) {
    if (!range_fits(in_size, pos, kPlaneHeaderBytes)) return std::nullopt;
    const std::uint8_t escape = in[pos];
    const std::uint32_t plane_length = *load_u32(source, pos + 1);
    // The length counts the header itself; one below 5 ends the plane before
    // its first token. The stated end only decides whether another token
    // starts, so a stated end past the record is harmless until a token would
    // start beyond its last byte.
    const std::uint64_t plane_end = std::uint64_t{pos} + plane_length;
    pos += kPlaneHeaderBytes;
    const std::size_t token_limit =
        static_cast<std::size_t>(std::min<std::uint64_t>(plane_end, in_size));
    const std::size_t capacity = plane_sample_count(pixels.size(), plane, Step);
    std::uint8_t* const samples = pixels.data() + std::min(plane, pixels.size());
    std::size_t written = 0;

    while (pos < token_limit) {
      if (in[pos] != escape) {
        // Literals come in stretches: check the room for the whole stretch
        // once, then copy until the escape byte, the plane's end or the room
        // runs out.
        const std::size_t room = std::min(token_limit - pos, capacity - written);
        if (room == 0) return std::nullopt;
        const std::uint8_t* const literals = in + pos;
        std::uint8_t* const out = samples + written * Step;
        std::size_t count = 0;
        do {
          out[count * Step] = literals[count];
          ++count;
        } while (count < room && literals[count] != escape);
        written += count;
        pos += count;
        continue;
      }
      if (in_size - pos < 2) return std::nullopt;
      const std::uint8_t code = in[pos + 1];
      if (code == escape) {
        if (written == capacity) return std::nullopt;
        samples[written * Step] = escape;
        ++written;
        pos += 2;
        continue;
      }
      if (in_size - pos < 3) return std::nullopt;
      const std::size_t count = in[pos + 2];
      // The escape value itself never codes a distance, so the codes above it
      // shift down by one and 0..254 each have exactly one code.
      const std::size_t distance = code < escape ? code : code - std::size_t{1};
      if (distance > written || count > capacity - written) return std::nullopt;
      // Distance 0 copies each position onto itself: those samples keep the
      // array's zeros, which the running sum turns into repeats.
      if (distance != 0 && count != 0) {
        std::uint8_t* const out = samples + written * Step;
        const std::uint8_t* const from = out - distance * Step;
        // Byte by byte in increasing order: a distance below the count
        // repeats the samples just copied.
        for (std::size_t j = 0; j < count; ++j) out[j * Step] = from[j * Step];
      }
      written += count;
      pos += 3;
    }
    // The record ended while the plane still promised tokens.
    if (pos < plane_end) return std::nullopt;

    // The stream codes each sample after the first as its difference from the
    // one before it in the plane, across rows and row fill bytes alike.
    if (written > 1) {
      std::uint8_t sum = samples[0];
      for (std::size_t j = 1; j < written; ++j) {
        sum = static_cast<std::uint8_t>(sum + samples[j * Step]);
        samples[j * Step] = sum;
      }
    }
  }
  return pos;
}

}  // namespace

std::optional<std::size_t> reference_decode_rle_planes(Bytes source, MutableBytes pixels,
                                                       std::uint32_t bytes_per_pixel) {
  return with_plane_step(bytes_per_pixel, [&](auto step) {
    return rle_planes_of<decltype(step)::value>(source, pixels);
  });
}

std::optional<std::size_t> reference_decode_lz_planes(Bytes source, MutableBytes pixels,
                                                      std::uint32_t bytes_per_pixel) {
  return with_plane_step(bytes_per_pixel, [&](auto step) {
    return lz_planes_of<decltype(step)::value>(source, pixels);
  });
}

}  // namespace quarvel::testkit
