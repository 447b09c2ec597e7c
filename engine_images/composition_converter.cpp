/*
 * Walks an image set member by member and hands each to `convert_graphics` under its own numbered
 * prefix. No offsets are read: members lie back to back after the set header, so each start
 * follows from the sizes before it. A member that fails to convert is reported and passed over,
 * but one without a valid size ends the walk.
 */
#include "engine_images/composition_converter.h"

#include <string>

#include "engine_images/graphics_converter.h"
#include "engine_images/graphics_format.h"
#include "support/format_string.h"

namespace quarvel {

std::string composition_member_prefix(std::string_view output_prefix, std::uint32_t index) {
  // Three digits are a minimum: index 7 gives "+007", 1000 gives "+1000".
  return std::string(output_prefix) + format_string("+%03d", static_cast<int>(index));
}

std::optional<std::uint64_t> composition_member_size(std::uint64_t set_size, std::uint64_t position,
                                                     std::optional<std::uint32_t> data_size) {
  if (!data_size) return std::nullopt;
  // Added in 64 bits, so a data size near 2^32 cannot wrap to a small sum that passes the range
  // check.
  const std::uint64_t size = kGraphicsHeaderSize + std::uint64_t{*data_size};
  if (!range_fits(set_size, position, size)) return std::nullopt;
  return size;
}

bool convert_composition(OutputFiles& output, std::string_view output_prefix, Bytes record,
                         ImageFileType images) {
  if (record.size() < kCompositionHeaderSize || !starts_with_text(record, kCompositionMagic)) {
    return false;
  }
  const std::uint32_t member_count = load_u32(record, kCompositionMemberCountField).value();
  bool all_converted = true;
  std::uint64_t position = kCompositionHeaderSize;
  for (std::uint32_t index = 0; index < member_count; ++index) {
    const std::optional<std::uint64_t> member_size = composition_member_size(
        record.size(), position, load_u32(record, position + kGraphicsImageDataSizeField));
    // Without this size the next start is unknown, so later members are neither tried nor
    // reported.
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
