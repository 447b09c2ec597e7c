#include "convert/composition_converter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/format_string.h"
#include "codecs/engine/graphics_format.h"
#include "convert/graphics_converter.h"

namespace quarvel {

// The padding is a minimum width: index 7 gives "+007", index 1000 gives "+1000".
OutputName composition_member_base(std::string_view set_prefix, std::uint32_t index) {
  return {std::string(set_prefix), format_string("+%03d", static_cast<int>(index))};
}

namespace {

// Up to a member header's bytes of `record` from `offset` on.
Bytes member_head(Bytes record, std::uint64_t offset) {
  const Bytes rest = record.subspan(static_cast<std::size_t>(offset));
  return rest.first(std::min(rest.size(), kGraphicsHeaderSize));
}

// Calls `visit` with the number and header of each member the converter
// will reach that it takes by its header, in order.
template <typename Visit>
void for_each_convertible_member(Bytes record, ImageFileType images, Visit visit) {
  CompositionWalk walk(record, record.size());
  while (const std::optional<CompositionMember> member =
             walk.next(member_head(record, walk.next_offset()))) {
    // The converter gives each member every byte to the end of the set.
    if (member->size && member->header &&
        graphics_header_convertible(*member->header, record.size() - member->offset, images)) {
      visit(member->index, *member->header);
    }
  }
}

}  // namespace

std::uint64_t composition_largest_pixel_array(Bytes record, ImageFileType images) {
  if (!is_composition(record)) return 0;
  std::uint64_t largest = 0;
  for_each_convertible_member(record, images, [&](std::uint32_t, const GraphicsHeader& header) {
    largest = std::max(largest, graphics_pixel_bytes(header));
  });
  return largest;
}

std::optional<CompositionMembers> CompositionMembers::of(Bytes record, std::string_view set_prefix,
                                                         ImageFileType images) {
  if (!is_composition(record)) return std::nullopt;
  return CompositionMembers(record, set_prefix, images);
}

CompositionMembers::CompositionMembers(Bytes record, std::string_view set_prefix,
                                       ImageFileType images)
    : record_(record), set_prefix_(set_prefix), images_(images), walk_(record, record.size()) {}

std::optional<CompositionMembers::Member> CompositionMembers::next() {
  const std::optional<CompositionMember> member =
      walk_.next(member_head(record_, walk_.next_offset()));
  if (!member) return std::nullopt;
  if (!member->size) return Member{member->index, ImageConversion::declined()};
  // The member gets every byte to the end of the set, as its converter
  // reads by its own header.
  const Bytes bytes = record_.subspan(static_cast<std::size_t>(member->offset));
  return Member{
      member->index,
      convert_graphics(bytes, composition_member_base(set_prefix_, member->index), images_)};
}

// Starts again from the first member and ignores next()'s progress, so it gives the same list at
// any time.
std::vector<OutputFiles::PlannedOutput> CompositionMembers::planned_outputs() const {
  std::vector<OutputFiles::PlannedOutput> planned;
  for_each_convertible_member(
      record_, images_, [&](std::uint32_t index, const GraphicsHeader& header) {
        planned.push_back({graphics_output_name(composition_member_base(set_prefix_, index),
                                                header.offset_x, header.offset_y, images_),
                           graphics_output_bytes(header, images_)});
      });
  return planned;
}

std::uint64_t CompositionMembers::planned_bytes() const {
  std::uint64_t total = 0;
  for_each_convertible_member(record_, images_, [&](std::uint32_t, const GraphicsHeader& header) {
    total += graphics_output_bytes(header, images_);
  });
  return total;
}

}  // namespace quarvel
