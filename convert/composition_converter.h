// Converts an engine image set into one numbered BMP (or PNG) file per member.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "codecs/picture/image_file_type.h"
#include "output/output_files.h"

namespace quarvel {

inline constexpr char kCompositionMagic[] = "BSS-Composition";
inline constexpr std::size_t kCompositionHeaderSize = 32;
// The member count, a u32 at an odd position; bytes 15-16 and 21-31 are not
// interpreted.
inline constexpr std::size_t kCompositionMemberCountField = 17;

// False, silently, when `record` is not an image set. Otherwise converts
// every member as `output_prefix` + "+%03d" into files of type `images` and
// returns true only when all of them converted; each failed member prints
// one line.
bool convert_composition(OutputFiles& output, std::string_view output_prefix, Bytes record,
                         ImageFileType images = ImageFileType::bmp);

// The largest pixel array among the members the converter reaches, writing
// files of type `images` (they are converted one at a time, so this is the
// most it holds at once); 0 when `record` is not an image set.
std::uint64_t composition_largest_pixel_array(Bytes record,
                                              ImageFileType images = ImageFileType::bmp);

// The prefix member `index` is converted under: "+%03d" after the set's.
std::string composition_member_prefix(std::string_view output_prefix, std::uint32_t index);

// Bytes of the member whose header starts at `position` of a set of
// `set_size` bytes, given its image_data_size field (nothing when the field
// lies past the set's end): nothing when the member does not lie inside the
// set, which ends the set, since every later position would be a guess.
std::optional<std::uint64_t> composition_member_size(std::uint64_t set_size, std::uint64_t position,
                                                     std::optional<std::uint32_t> data_size);

}  // namespace quarvel
