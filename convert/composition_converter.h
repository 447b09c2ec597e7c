// Converts an engine image set into one numbered image per member, for BMP
// (or PNG) files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "codecs/picture/image_file_type.h"
#include "convert/composition_walk.h"
#include "convert/image_conversion.h"
#include "output/output_files.h"
#include "output/output_name.h"

namespace quarvel {

// An image set's members, converted one at a time as the caller asks for
// them (so that at most one member's image is held at once), each named
// after the set's prefix with "+%03d" added.
class CompositionMembers {
 public:
  // Nothing when `record` is not an image set; `record` must outlive the
  // members.
  static std::optional<CompositionMembers> of(Bytes record, std::string_view set_prefix,
                                              ImageFileType images = ImageFileType::bmp);

  struct Member {
    std::uint32_t index = 0;
    // Declined when the member failed: it is no image the converter takes,
    // or it does not lie inside the set (then it is the last).
    ImageConversion conversion;
  };
  // The next member, in order; nothing after the last.
  std::optional<Member> next();

  // The outputs of the members the converter takes by their headers, with
  // their sizes, and those sizes summed: a set of a few kilobytes can
  // describe members of gigabytes, so the whole set is measured against the
  // free space before its first member is written.
  std::vector<OutputFiles::PlannedOutput> planned_outputs() const;
  std::uint64_t planned_bytes() const;

 private:
  CompositionMembers(Bytes record, std::string_view set_prefix, ImageFileType images);

  Bytes record_;
  std::string set_prefix_;
  ImageFileType images_;
  CompositionWalk walk_;
};

// The largest pixel array among the members the converter reaches, writing
// files of type `images` (they are converted one at a time, so this is the
// most it holds at once); 0 when `record` is not an image set.
std::uint64_t composition_largest_pixel_array(Bytes record,
                                              ImageFileType images = ImageFileType::bmp);

// The name member `index` is converted under, before the converter adds
// its offsets and extension: "+%03d" after the set's prefix.
OutputName composition_member_base(std::string_view set_prefix, std::uint32_t index);

}  // namespace quarvel
