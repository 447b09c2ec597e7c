// The members of an engine image set, in order: where each begins, how many
// bytes it takes and its header. Every reader of an image set walks it with
// this, so that the converter, the plan of its outputs and the lister agree
// on which members there are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "codecs/engine/graphics_format.h"

namespace quarvel {

inline constexpr char kCompositionMagic[] = "BSS-Composition";
inline constexpr std::size_t kCompositionHeaderSize = 32;
// The member count, a u32 at an odd position; bytes 15-16 and 21-31 are not
// interpreted.
inline constexpr std::size_t kCompositionMemberCountField = 17;

// Whether `head`, the first bytes of a record, holds an image set's header.
bool is_composition(Bytes head);

struct CompositionMember {
  std::uint32_t index = 0;
  // Nothing when its first bytes are no graphics header.
  std::optional<GraphicsHeader> header;
  std::uint64_t offset = 0;  // from the start of the set
  // Header and image data; nothing when the member does not lie inside the
  // set. Such a member fails and is the last: every later position would be
  // a guess.
  std::optional<std::uint64_t> size;
};

class CompositionWalk {
 public:
  // `set_header` holds at least the set's header, which the caller found to
  // be one; the set is `set_size` bytes long.
  CompositionWalk(Bytes set_header, std::uint64_t set_size);

  // Where the next member begins; its first bytes are what `next` is given.
  std::uint64_t next_offset() const { return position_; }

  // The next member, given up to kGraphicsHeaderSize bytes from
  // `next_offset()` on (fewer at the end of the set); nothing after the
  // last.
  std::optional<CompositionMember> next(Bytes member_head);

 private:
  std::uint64_t set_size_;
  std::uint32_t member_count_;
  std::uint32_t index_ = 0;
  std::uint64_t position_;
};

}  // namespace quarvel
