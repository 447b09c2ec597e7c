/*
 * Works out which files one archive entry would produce, reading only headers and writing nothing.
 * planned_outputs reads the entry's head through the caller's EntryReader and settles on a single
 * graphics image, an image set walked member by member, or the raw file. Each image goes through
 * image_output, which names it, asks place_converter_output for its host path and records where
 * its bytes lie. A refused name still yields a planned output, with a skip reason in place of a
 * path.
 */
#include "extract/planned_outputs.h"

#include <algorithm>

#include "engine_images/composition_converter.h"
#include "engine_images/graphics_converter.h"
#include "engine_images/graphics_format.h"
#include "extract/output_placement.h"
#include "support/path_names.h"
#include "support/skip_reason.h"

namespace quarvel {
namespace {

std::optional<GraphicsHeader> convertible_header(const std::vector<std::uint8_t>& header_bytes,
                                                 std::uint64_t record_size) {
  std::optional<GraphicsHeader> header = parse_graphics_header(header_bytes);
  if (!header || !graphics_header_convertible(*header, record_size)) return std::nullopt;
  return header;
}

PlannedOutput image_output(OutputKind kind, const std::string& entry_prefix,
                           const std::string& archive_name, const GraphicsHeader& header,
                           std::uint64_t offset, std::uint64_t size) {
  PlannedOutput output;
  output.kind = kind;
  const std::string name = graphics_output_name(archive_name, header.offset_x, header.offset_y);
  output.host_path = place_converter_output(name, &output.skip_reason);
  // The cut is by length alone, so `name` must begin with `entry_prefix`; for a set's member the
  // suffix therefore also holds the part that tells members apart.
  output.suffix = name.substr(entry_prefix.size());
  output.shape = {header.width, header.height, header.pixel_type, header.compression};
  output.record_offset = offset;
  output.record_size = size;
  return output;
}

}  // namespace

std::optional<std::string> place_converter_output(std::string_view name, std::string* skip_reason) {
  const OutputPlacement placement = place_output(name);
  if (placement.skip) {
    if (skip_reason != nullptr) *skip_reason = skip_phrase(*placement.skip);
    return std::nullopt;
  }
  return placement.host_path;
}

EntryReader reader_of(Bytes entry) {
  return [entry](std::uint64_t offset, std::size_t count) {
    // Testing the offset first keeps the subtraction below from wrapping. Reads past the end come
    // back short: with 10 bytes, read(8, 4) gives 2 and read(10, 4) gives none.
    if (offset >= entry.size()) return std::vector<std::uint8_t>();
    const auto start = static_cast<std::size_t>(offset);
    const std::size_t take = std::min(count, entry.size() - start);
    return std::vector<std::uint8_t>(entry.begin() + static_cast<std::ptrdiff_t>(start),
                                     entry.begin() + static_cast<std::ptrdiff_t>(start + take));
  };
}

std::vector<PlannedOutput> planned_outputs(std::string_view archive_path,
                                           const std::string& host_path, std::uint64_t size,
                                           const EntryReader& read) {
  const std::string prefix = get_file_prefix(archive_path);
  PlannedOutput raw;
  raw.host_path = host_path;
  raw.record_size = size;

  const std::vector<std::uint8_t> head = read(0, kGraphicsHeaderSize);
  if (std::optional<GraphicsHeader> header = convertible_header(head, size)) {
    return {image_output(OutputKind::graphics, prefix, prefix, *header, 0, size)};
  }
  if (head.size() < kCompositionHeaderSize || !starts_with_text(head, kCompositionMagic)) {
    return {raw};
  }

  // An image set, member by member as the converter walks it; a member that
  // would fail makes extraction write the entry raw as well.
  std::vector<PlannedOutput> outputs;
  const std::uint32_t member_count = load_u32(head, kCompositionMemberCountField).value();
  std::uint64_t position = kCompositionHeaderSize;
  bool all_convert = true;
  for (std::uint32_t index = 0; index < member_count; ++index) {
    const std::vector<std::uint8_t> member_head = read(position, kGraphicsHeaderSize);
    const std::optional<std::uint64_t> member_size =
        composition_member_size(size, position, load_u32(member_head, kGraphicsImageDataSizeField));
    // Without a size the next member's position is unknown, so the walk ends here; a member that
    // merely cannot be converted is stepped over and the rest are still planned.
    if (!member_size) {
      all_convert = false;
      break;
    }
    // The converter gives each member every byte to the end of the set.
    if (std::optional<GraphicsHeader> header = convertible_header(member_head, size - position)) {
      outputs.push_back(image_output(OutputKind::composition, prefix,
                                     composition_member_prefix(prefix, index), *header, position,
                                     *member_size));
    } else {
      all_convert = false;
    }
    position += *member_size;
  }
  // The raw file comes last, after the images that do convert. A set declaring no members leaves
  // all_convert true and the list empty, so nothing is planned for it.
  if (!all_convert) outputs.push_back(raw);
  return outputs;
}

}  // namespace quarvel
