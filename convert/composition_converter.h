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
#include "convert/image_conversion.h"
#include "output/output_files.h"
#include "output/output_name.h"

namespace quarvel {

inline constexpr char kCompositionMagic[] = "BSS-Composition";
inline constexpr std::size_t kCompositionHeaderSize = 32;
// The member count, a u32 at an odd position; bytes 15-16 and 21-31 are not
// interpreted.
inline constexpr std::size_t kCompositionMemberCountField = 17;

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
  std::uint32_t member_count_;
  std::uint32_t index_ = 0;
  std::uint64_t position_;
};

// The largest pixel array among the members the converter reaches, writing
// files of type `images` (they are converted one at a time, so this is the
// most it holds at once); 0 when `record` is not an image set.
std::uint64_t composition_largest_pixel_array(Bytes record,
                                              ImageFileType images = ImageFileType::bmp);

// The name member `index` is converted under, before the converter adds
// its offsets and extension: "+%03d" after the set's prefix.
OutputName composition_member_base(std::string_view set_prefix, std::uint32_t index);

// Bytes of the member whose header starts at `position` of a set of
// `set_size` bytes, given its image_data_size field (nothing when the field
// lies past the set's end): nothing when the member does not lie inside the
// set, which ends the set, since every later position would be a guess.
std::optional<std::uint64_t> composition_member_size(std::uint64_t set_size, std::uint64_t position,
                                                     std::optional<std::uint32_t> data_size);

}  // namespace quarvel
