#include "report/skip_reason.h"

#include "base/format_string.h"
#include "base/limits.h"
#include "host/host.h"

namespace quarvel {

std::string skip_phrase(SkipReason reason) {
  // The limits are counted as the host counts them.
  const bool windows = host::name_rules() == host::NameRules::windows;
  switch (reason) {
    case SkipReason::name_outside_block:
      return "name lies outside the name block";
    case SkipReason::name_unterminated:
      return "name has no end inside the name block";
    case SkipReason::path_too_long:
      return windows ? format_string("output path longer than %llu UTF-16 units",
                                     static_cast<unsigned long long>(kMaxWindowsPathUnits))
                     : format_string("output path longer than %llu bytes",
                                     static_cast<unsigned long long>(kMaxOutputPathBytes));
    case SkipReason::name_too_long:
      return windows ? format_string("output path has a name longer than %llu UTF-16 units",
                                     static_cast<unsigned long long>(kMaxWindowsNameUnits))
                     : format_string("output path has a name longer than %llu bytes",
                                     static_cast<unsigned long long>(kMaxOutputNameBytes));
    case SkipReason::leaves_working_directory:
      return "path leads outside the working directory";
    case SkipReason::data_past_end:
      return "data run past the end of the archive";
    case SkipReason::entry_too_large_for_memory:
      return "not enough memory to hold the entry";
    case SkipReason::image_too_large_for_memory:
      return "not enough memory to convert the image";
    case SkipReason::is_the_archive:
      return "is the archive being extracted";
    case SkipReason::windows_device_name:
      return "name is a device on Windows";
    case SkipReason::windows_reserved_character:
      return "name holds a character Windows does not allow";
    case SkipReason::windows_trailing_dot_or_space:
      return "name ends in a dot or a space, which Windows drops";
  }
  return "cannot be extracted";
}

bool names_its_path(SkipReason reason) {
  switch (reason) {
    case SkipReason::name_outside_block:
    case SkipReason::name_unterminated:
      return false;
    default:
      return true;
  }
}

}  // namespace quarvel
