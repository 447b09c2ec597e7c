/*
 * Steps through an image set by its members' headers alone, each call of `next` starting where the
 * size stated by the previous member ends.
 */
#include "convert/composition_walk.h"

namespace quarvel {

bool is_composition(Bytes head) {
  return head.size() >= kCompositionHeaderSize && starts_with_text(head, kCompositionMagic);
}

CompositionWalk::CompositionWalk(Bytes set_header, std::uint64_t set_size)
    : set_size_(set_size),
      member_count_(load_u32(set_header, kCompositionMemberCountField).value_or(0)),
      position_(kCompositionHeaderSize) {}

std::optional<CompositionMember> CompositionWalk::next(Bytes member_head) {
  if (index_ >= member_count_) return std::nullopt;
  CompositionMember member;
  member.index = index_++;
  member.offset = position_;
  member.header = parse_graphics_header(member_head);
  // The size field lies past the set's end, or the member does.
  const std::optional<std::uint32_t> data_size = load_u32(member_head, kGraphicsImageDataSizeField);
  const std::uint64_t size = kGraphicsHeaderSize + std::uint64_t{data_size.value_or(0)};
  // Lowering the count to the members already returned makes the next call end the walk. A member
  // with an unreadable header but a fitting size does not stop it.
  if (!data_size || !range_fits(set_size_, position_, size)) {
    member_count_ = index_;
    return member;
  }
  member.size = size;
  position_ += size;
  return member;
}

}  // namespace quarvel
