// What a skip line ("SUBJECT: REASON, skipped") names, for extraction's lines
// and the companions' listings alike: the output's host path when there is
// one to show (nothing is wrong with it, or what is wrong is what the path
// is: too long, it leaves the working directory, it is the archive, Windows
// would take it for something else), and otherwise (an unreadable name, a
// path too long to be put together at all) the entry as "ARCHIVE: entry N",
// with " as SUFFIX" for a name that a converter made from the entry's path.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "report/skip_reason.h"

namespace quarvel {

// `host_path` is where the output would go, `refused` why its path may not be
// written there (nothing when the output is skipped for another reason: its
// data, its memory), and `converter_suffix` what a converter added to the
// entry's path less its extension, in the archive's bytes (empty for the
// entry's own path).
std::string skip_subject(std::string_view archive_name, std::size_t index,
                         std::string_view host_path, std::optional<SkipReason> refused,
                         std::string_view converter_suffix = {});

}  // namespace quarvel
