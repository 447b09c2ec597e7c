#include "codecs/engine/lz_planes.h"

#include "codecs/engine/plane_walk.h"
#include "codecs/engine/sample_blocks.h"

namespace quarvel {
namespace {

using plane_walk::PlaneCursor;
using plane_walk::PlaneHeader;
using plane_walk::SampleWindow;

constexpr std::size_t kPlaneHeaderBytes = 5;  // escape byte and 32-bit plane length

// Method 2 as a plane code of the shared walk: an escape byte E and a 32-bit
// length counting the header, then literals (any byte but E), escaped
// literals (E E) and back-references (E a n). The samples are differences:
// the stream codes each sample after the first as its difference from the
// one before it in the plane, across rows and row fill bytes alike, and the
// walk sums them up to the last sample written.
struct BackReferenceCode {
  static constexpr bool kSummed = true;
  // Back-references reach at most 254 samples back.
  static constexpr std::size_t kHistory = plane_walk::kHistory;

  static std::optional<PlaneHeader> read_header(Bytes source, std::size_t pos) {
    if (!range_fits(source.size(), pos, kPlaneHeaderBytes)) return std::nullopt;
    // The length counts the header itself; one below 5 ends the plane before
    // its first token.
    return PlaneHeader{pos + kPlaneHeaderBytes, std::uint64_t{pos} + *load_u32(source, pos + 1),
                       source[pos]};
  }

  // Past the literals or the one escaped token at `pos`, or nothing when a
  // token reaches past the record. Literals are one byte each, so a stretch
  // of them ends at the next escape byte or at the plane's limit.
  static std::optional<std::size_t> skip_tokens(Bytes source, std::size_t pos,
                                                const PlaneCursor& plane) {
    if (source[pos] != plane.escape) {
      return pos + sample_blocks::bytes_before(source.data() + pos, plane.limit - pos,
                                               sample_blocks::StopByte(plane.escape));
    }
    if (source.size() - pos < 2) return std::nullopt;
    const std::size_t size = source[pos + 1] == plane.escape ? 2 : 3;
    if (size > source.size() - pos) return std::nullopt;
    return pos + size;
  }

  // Tokens into the window until its target; false when one reaches past
  // the record, codes more samples than the plane has room for, or refers
  // further back than the plane's samples go.
  static bool decode(Bytes source, PlaneCursor& plane, const SampleWindow& window) {
    // Locals, not the structures' fields: every sample stored could alias
    // them and force a reload.
    const std::uint8_t* const in = source.data();
    const std::size_t size = source.size();
    const std::size_t limit = plane.limit;
    const std::size_t capacity = plane.capacity;
    const std::size_t target = window.target;
    // Literal stretches end at the target, or at the plane's room.
    const std::size_t stretch_end = std::min(target, capacity);
    // Block operations may run a few samples past what they make.
    const std::size_t block_end =
        window.slack >= sample_blocks::kSlack ? window.slack - sample_blocks::kSlack : 0;
    const std::size_t block_read_end =
        size >= sample_blocks::kSlack ? size - sample_blocks::kSlack : 0;
    const std::uint8_t escape = plane.escape;
    const sample_blocks::StopByte stop(escape);
    const std::size_t first = plane.written;
    std::uint8_t* const out_first = window.out;
    std::size_t pos = plane.pos;
    std::size_t written = first;
    std::size_t flat = plane.flat;
    bool fits = true;
    while (pos < limit && written < target) {
      std::uint8_t* const out = out_first + (written - first);
      if (in[pos] != escape) {
        // A stretch of literals up to the next escape byte, the plane's
        // limit, the plane's room or the window's target, whichever comes
        // first; with no room at all the literal breaks the limits.
        if (written >= capacity) {
          fits = false;
          break;
        }
        // A lone literal, as the difference that starts every flat stretch.
        if (size - pos > 1 && in[pos + 1] == escape) {
          *out = in[pos];
          written += 1;
          pos += 1;
          continue;
        }
        const std::size_t span = std::min(limit - pos, stretch_end - written);
        const bool blocks = written + span <= block_end && pos + span <= block_read_end;
        const std::size_t count = sample_blocks::copy_until(out, in + pos, span, stop, blocks);
        pos += count;
        written += count;
        continue;
      }
      if (size - pos < 2) {
        fits = false;
        break;
      }
      const std::uint8_t code = in[pos + 1];
      if (code == escape) {
        if (written >= capacity) {
          fits = false;
          break;
        }
        *out = escape;
        written += 1;
        pos += 2;
        continue;
      }
      if (size - pos < 3) {
        fits = false;
        break;
      }
      const std::size_t count = in[pos + 2];
      // The escape value itself never codes a distance, so the codes above it
      // shift down by one and 0..254 each have exactly one code.
      const std::size_t distance = code < escape ? code : code - std::size_t{1};
      if (distance > written || count > capacity - written) {
        fits = false;
        break;
      }
      const bool blocks = written + count <= block_end;
      if (distance == 0) {
        // Zero differences: a flat stretch once summed.
        sample_blocks::fill(out, 0, count, blocks);
        flat += count;
      } else {
        sample_blocks::repeat(out, distance, count, blocks);
      }
      written += count;
      pos += 3;
    }
    plane.pos = pos;
    plane.written = written;
    plane.flat = flat;
    return fits;
  }
};

}  // namespace

std::optional<std::size_t> decode_lz_planes(Bytes source, MutableBytes pixels,
                                            std::uint32_t bytes_per_pixel) {
  return plane_walk::decode_all<BackReferenceCode>(source, pixels, bytes_per_pixel);
}

}  // namespace quarvel
