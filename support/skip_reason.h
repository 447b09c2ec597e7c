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
};

std::string skip_phrase(SkipReason reason);

}  // namespace quarvel
