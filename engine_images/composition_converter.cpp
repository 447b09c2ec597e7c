#include "engine_images/composition_converter.h"

#include <string>

#include "engine_images/graphics_converter.h"
#include "engine_images/graphics_format.h"
#include "support/format_string.h"
#include "support/messages.h"

namespace quarvel {

bool convert_composition(OutputFiles& output, std::string_view output_prefix, Bytes record) {
  if (record.size() < kCompositionHeaderSize || !starts_with_text(record, kCompositionMagic)) {
    return false;
  }
  const std::uint32_t member_count = load_u32(record, kCompositionMemberCountField).value();
  const std::string shown_prefix = output.display_name(output_prefix);
  bool all_converted = true;
  std::uint64_t position = kCompositionHeaderSize;
  for (std::uint32_t index = 0; index < member_count; ++index) {
    // A member lies inside the set when its header and the data its header
    // claims do. The first one that does not ends the set: every later
    // position would be a guess.
    const std::optional<std::uint32_t> data_size =
        load_u32(record, position + kGraphicsImageDataSizeField);
    const bool fits = data_size && range_fits(record.size(), position,
                                              kGraphicsHeaderSize + std::uint64_t{*data_size});
    if (!fits) {
      report("%s: failed to extract entry %d\n", shown_prefix.c_str(), static_cast<int>(index));
      return false;
    }
    // The member gets every byte to the end of the set, as its converter
    // reads by its own header.
    const Bytes member = record.subspan(static_cast<std::size_t>(position));
    const std::string member_prefix =
        std::string(output_prefix) + format_string("+%03d", static_cast<int>(index));
    if (!convert_graphics(output, member_prefix, member)) {
      report("%s: failed to extract entry %d\n", shown_prefix.c_str(), static_cast<int>(index));
      all_converted = false;
    }
    position += kGraphicsHeaderSize + std::uint64_t{*data_size};
  }
  return all_converted;
}

}  // namespace quarvel
