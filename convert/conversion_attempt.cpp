#include "convert/conversion_attempt.h"

#include <optional>
#include <string>

#include "codecs/engine/graphics_format.h"
#include "convert/composition_converter.h"
#include "convert/graphics_converter.h"
#include "convert/image_format_registry.h"
#include "names/path_names.h"
#include "report/skip_reason.h"

namespace quarvel {

namespace {

// Writes a converted image, or gives up its output; false when the
// converter declined.
bool hand_over(OutputFiles& output, ImageConversion& conversion) {
  switch (conversion.result) {
    case ImageConversion::Result::declined:
      return false;
    case ImageConversion::Result::converted:
      write_image(output, *conversion.image, conversion.name);
      return true;
    case ImageConversion::Result::skipped:
      if (conversion.skip_reason == SkipReason::image_too_large_for_memory) {
        // Kept apart from the other skips because an output may refuse to go on here:
        // RecordedOutput throws instead of recording a skip.
        output.skip_output_short_of_memory(conversion.name);
      } else {
        output.skip_output(conversion.name, skip_phrase(*conversion.skip_reason));
      }
      return true;
  }
  return false;
}

}  // namespace

ConversionResult attempt_conversion(OutputFiles& output, std::string_view entry_path, Bytes entry,
                                    ImageFileType images) {
  // Only the bytes decide: every entry is offered, whatever its name.
  const std::string prefix = get_file_prefix(entry_path);
  ImageConversion single = convert_graphics(entry, prefix, images);
  if (hand_over(output, single)) return ConversionResult::converted;

  std::optional<CompositionMembers> members = CompositionMembers::of(entry, prefix, images);
  if (!members) return ConversionResult::declined;
  if (room_checked_for(members->planned_bytes())) {
    output.check_room_for(members->planned_outputs());
  }
  bool all_converted = true;
  while (std::optional<CompositionMembers::Member> member = members->next()) {
    if (!hand_over(output, member->conversion)) {
      output.report_failed_member(prefix, member->index);
      all_converted = false;
    }
  }
  return all_converted ? ConversionResult::converted : ConversionResult::converted_in_part;
}

std::uint64_t conversion_memory(Bytes entry, ImageFileType images) {
  std::uint64_t pixels = 0;
  if (const std::optional<GraphicsHeader> header = parse_graphics_header(entry)) {
    pixels = graphics_header_convertible(*header, entry.size(), images)
                 ? graphics_pixel_bytes(*header)
                 : 0;
  } else {
    pixels = composition_largest_pixel_array(entry, images);
  }
  // A PNG file is held whole while it is written: counted at a quarter of
  // the pixels, about what artwork takes (the bench images 25 %, the artwork
  // 9 %). Counting the most it can take (the pixels' size, for noise) left
  // workers waiting on the budget on 8 cores for memory never used; a file
  // of noise takes more for the moment it is written.
  return images == ImageFileType::png ? pixels + pixels / 4 : pixels;
}

bool may_be_converted(Bytes first_bytes) {
  return starts_with_text(first_bytes, kGraphicsMagic) ||
         starts_with_text(first_bytes, kCompositionMagic);
}

}  // namespace quarvel
