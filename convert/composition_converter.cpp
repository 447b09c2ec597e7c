#include "convert/composition_converter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/format_string.h"
#include "codecs/engine/graphics_format.h"
#include "convert/graphics_converter.h"

namespace quarvel {

std::string composition_member_prefix(std::string_view output_prefix, std::uint32_t index) {
  return std::string(output_prefix) + format_string("+%03d", static_cast<int>(index));
}

std::optional<std::uint64_t> composition_member_size(std::uint64_t set_size, std::uint64_t position,
                                                     std::optional<std::uint32_t> data_size) {
  if (!data_size) return std::nullopt;
  const std::uint64_t size = kGraphicsHeaderSize + std::uint64_t{*data_size};
  if (!range_fits(set_size, position, size)) return std::nullopt;
  return size;
}

namespace {

bool is_composition(Bytes record) {
  return record.size() >= kCompositionHeaderSize && starts_with_text(record, kCompositionMagic);
}

// Calls `visit` with the number and header of each member the converter
// will reach that it takes by its header, in order.
template <typename Visit>
void for_each_convertible_member(Bytes record, ImageFileType images, Visit visit) {
  const std::uint32_t member_count = load_u32(record, kCompositionMemberCountField).value();
  std::uint64_t position = kCompositionHeaderSize;
  for (std::uint32_t index = 0; index < member_count; ++index) {
    const std::optional<std::uint64_t> member_size = composition_member_size(
        record.size(), position, load_u32(record, position + kGraphicsImageDataSizeField));
    if (!member_size) return;
    const Bytes member = record.subspan(static_cast<std::size_t>(position));
    const std::optional<GraphicsHeader> header = parse_graphics_header(member);
    if (header && graphics_header_convertible(*header, member.size(), images)) {
      visit(index, *header);
    }
    position += *member_size;
  }
}

// The whole set is measured against the free space before its first member
// is written: a set of a few kilobytes can describe members of gigabytes.
void check_room_for_members(OutputFiles& output, std::string_view output_prefix, Bytes record,
                            ImageFileType images) {
  std::uint64_t total = 0;
  for_each_convertible_member(record, images, [&](std::uint32_t, const GraphicsHeader& header) {
    total += graphics_output_bytes(header, images);
  });
  if (total < kRoomCheckBytes) return;
  std::vector<OutputFiles::PlannedOutput> planned;
  for_each_convertible_member(
      record, images, [&](std::uint32_t index, const GraphicsHeader& header) {
        planned.push_back({graphics_output_name(composition_member_prefix(output_prefix, index),
                                                header.offset_x, header.offset_y, images),
                           graphics_output_bytes(header, images)});
      });
  output.check_room_for(planned);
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

bool convert_composition(OutputFiles& output, std::string_view output_prefix, Bytes record,
                         ImageFileType images) {
  if (!is_composition(record)) return false;
  check_room_for_members(output, output_prefix, record, images);
  const std::uint32_t member_count = load_u32(record, kCompositionMemberCountField).value();
  bool all_converted = true;
  std::uint64_t position = kCompositionHeaderSize;
  for (std::uint32_t index = 0; index < member_count; ++index) {
    const std::optional<std::uint64_t> member_size = composition_member_size(
        record.size(), position, load_u32(record, position + kGraphicsImageDataSizeField));
    if (!member_size) {
      output.report_failed_member(output_prefix, index);
      return false;
    }
    // The member gets every byte to the end of the set, as its converter
    // reads by its own header.
    const Bytes member = record.subspan(static_cast<std::size_t>(position));
    const std::string member_prefix = composition_member_prefix(output_prefix, index);
    if (!convert_graphics(output, member_prefix, member, images)) {
      output.report_failed_member(output_prefix, index);
      all_converted = false;
    }
    position += *member_size;
  }
  return all_converted;
}

}  // namespace quarvel
