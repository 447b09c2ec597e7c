// Converts an engine image set into one numbered BMP file per member.
#pragma once

#include <string_view>

#include "support/bytes.h"
#include "support/output_files.h"

namespace quarvel {

inline constexpr char kCompositionMagic[] = "BSS-Composition";
inline constexpr std::size_t kCompositionHeaderSize = 32;
// The member count, a u32 at an odd position; bytes 15-16 and 21-31 are not
// interpreted.
inline constexpr std::size_t kCompositionMemberCountField = 17;

// False, silently, when `record` is not an image set. Otherwise converts
// every member as `output_prefix` + "+%03d" and returns true only when all
// of them converted; each failed member prints one line.
bool convert_composition(OutputFiles& output, std::string_view output_prefix, Bytes record);

}  // namespace quarvel
