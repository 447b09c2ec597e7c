// Why an entry, or one output of an entry, is not extracted. Each reason has
// one phrase: the skip line says it after its subject ("<subject>: <phrase>,
// skipped"), and a listing shows it as the entry's kind.
#pragma once

#include <string>

namespace quarvel {

enum class SkipReason {
  name_outside_block,
  name_unterminated,
  path_too_long,
  name_too_long,
  leaves_working_directory,
  data_past_end,
  entry_too_large_for_memory,
  image_too_large_for_memory,
  is_the_archive,
  // What a Windows file system would make something other than this file.
  windows_device_name,
  windows_reserved_character,
  windows_trailing_dot_or_space,
};

std::string skip_phrase(SkipReason reason);

// Whether the skip line names the output's path (rather than the entry's
// number) where it has one: every reason but an unreadable name
// (report/skip_subject.h).
bool names_its_path(SkipReason reason);

}  // namespace quarvel
