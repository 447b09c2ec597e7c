#include "codecs/engine/rle_planes.h"

#include "codecs/engine/plane_walk.h"
#include "codecs/engine/sample_blocks.h"

namespace quarvel {
namespace {

using plane_walk::PlaneCursor;
using plane_walk::PlaneHeader;
using plane_walk::SampleWindow;

// Method 1 as a plane code of the shared walk: a 32-bit token count, then
// literal tokens (c <= 0x7F, c + 1 samples follow) and run tokens (one byte
// repeated 257 - c times). The samples are the pixel bytes as they stand.
struct RunLengthCode {
  static constexpr bool kSummed = false;
  // No token looks back at earlier samples.
  static constexpr std::size_t kHistory = 0;

  static std::optional<PlaneHeader> read_header(Bytes source, std::size_t pos) {
    const std::optional<std::uint32_t> token_bytes = load_u32(source, pos);
    if (!token_bytes) return std::nullopt;
    return PlaneHeader{pos + 4, std::uint64_t{pos} + 4 + *token_bytes, 0};
  }

  // Past the token at `pos`, or nothing when it reaches past the record.
  static std::optional<std::size_t> skip_tokens(Bytes source, std::size_t pos, const PlaneCursor&) {
    const std::uint8_t control = source[pos];
    const std::size_t size = control < 0x80 ? std::size_t{2} + control : 2;
    if (size > source.size() - pos) return std::nullopt;
    return pos + size;
  }

  // Tokens into the window until its target; false when one reaches past
  // the record or codes more samples than the plane has room for.
  static bool decode(Bytes source, PlaneCursor& plane, const SampleWindow& window) {
    // Locals, not the structures' fields: every sample stored could alias
    // them and force a reload.
    const std::uint8_t* const in = source.data();
    const std::size_t size = source.size();
    const std::size_t limit = plane.limit;
    const std::size_t capacity = plane.capacity;
    const std::size_t target = window.target;
    // Block operations may run a few samples past what they make.
    const std::size_t block_end =
        window.slack >= sample_blocks::kSlack ? window.slack - sample_blocks::kSlack : 0;
    const std::size_t block_read_end =
        size >= sample_blocks::kSlack ? size - sample_blocks::kSlack : 0;
    const std::size_t first = plane.written;
    std::uint8_t* const out_first = window.out;
    std::size_t pos = plane.pos;
    std::size_t written = first;
    bool fits = true;
    while (pos < limit && written < target) {
      const std::uint8_t control = in[pos];
      std::uint8_t* const out = out_first + (written - first);
      if (control < 0x80) {
        const std::size_t count = control + std::size_t{1};
        if (count > size - pos - 1 || count > capacity - written) {
          fits = false;
          break;
        }
        const bool blocks = written + count <= block_end && pos + 1 + count <= block_read_end;
        sample_blocks::copy(out, in + pos + 1, count, blocks);
        pos += 1 + count;
        written += count;
      } else {
        const std::size_t count = std::size_t{257} - control;
        if (size - pos < 2 || count > capacity - written) {
          fits = false;
          break;
        }
        sample_blocks::fill(out, in[pos + 1], count, written + count <= block_end);
        pos += 2;
        written += count;
      }
    }
    plane.pos = pos;
    plane.written = written;
    return fits;
  }
};

}  // namespace

std::optional<std::size_t> decode_rle_planes(Bytes source, MutableBytes pixels,
                                             std::uint32_t bytes_per_pixel) {
  return plane_walk::decode_all<RunLengthCode>(source, pixels, bytes_per_pixel);
}

}  // namespace quarvel
