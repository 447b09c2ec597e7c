/*
 * Walks a record that holds a header with a member count and then graphics members back to back. A
 * member's position follows from the sizes of those before it, so both walks here start at the
 * first member and stop at one whose size does not fit. One walk reads headers alone, to name and
 * size the outputs; the other, behind next(), converts one member per call. Both share the size
 * rule and the numbering.
 */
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

// Header plus data, added in 64 bits so that a data size near the 32-bit limit cannot wrap. An
// unreadable size field or a member running past the set gives nothing.
std::optional<std::uint64_t> composition_member_size(std::uint64_t set_size, std::uint64_t position,
                                                     std::optional<std::uint32_t> data_size) {
  if (!data_size) return std::nullopt;
  const std::uint64_t size = kGraphicsHeaderSize + std::uint64_t{*data_size};
  if (!range_fits(set_size, position, size)) return std::nullopt;
  return size;
}

namespace {

// Must hold before the member count is loaded, since value() throws on an empty optional.
bool is_composition(Bytes record) {
  return record.size() >= kCompositionHeaderSize && starts_with_text(record, kCompositionMagic);
}

// Calls `visit` with the number and header of each member the converter
// will reach that it takes by its header, in order.
template <typename Visit>
void for_each_convertible_member(Bytes record, ImageFileType images, Visit visit) {
  const std::uint32_t member_count = load_u32(record, kCompositionMemberCountField).value();
  std::uint64_t position = kCompositionHeaderSize;
  // Each step is at least a graphics header long, so an inflated member count ends where the
  // record does.
  for (std::uint32_t index = 0; index < member_count; ++index) {
    const std::optional<std::uint64_t> member_size = composition_member_size(
        record.size(), position, load_u32(record, position + kGraphicsImageDataSizeField));
    if (!member_size) return;
    const Bytes member = record.subspan(static_cast<std::size_t>(position));
    const std::optional<GraphicsHeader> header = parse_graphics_header(member);
    if (header && graphics_header_convertible(*header, member.size(), images)) {
      visit(index, *header);
    }
    // Members not visited are stepped over too and keep their number, so the visited indices can
    // have gaps.
    position += *member_size;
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
    : record_(record),
      set_prefix_(set_prefix),
      images_(images),
      member_count_(load_u32(record, kCompositionMemberCountField).value()),
      position_(kCompositionHeaderSize) {}

// Each call uses up one index, even for a member that is declined. With 5 members and index 2
// overrunning the set, that call returns 2 as declined and lowers the count to 3, so the next call
// returns nothing.
std::optional<CompositionMembers::Member> CompositionMembers::next() {
  if (index_ >= member_count_) return std::nullopt;
  Member member{index_++, ImageConversion::declined()};
  const std::optional<std::uint64_t> member_size = composition_member_size(
      record_.size(), position_, load_u32(record_, position_ + kGraphicsImageDataSizeField));
  if (!member_size) {
    // Every later position would be a guess: this member is the last.
    member_count_ = index_;
    return member;
  }
  // The member gets every byte to the end of the set, as its converter
  // reads by its own header.
  const Bytes bytes = record_.subspan(static_cast<std::size_t>(position_));
  position_ += *member_size;
  return Member{
      member.index,
      convert_graphics(bytes, composition_member_base(set_prefix_, member.index), images_)};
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
