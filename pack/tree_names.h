// Names taken from a tree on the host back into the archive's bytes: the
// inverse of the mapping extraction applies to archive names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarvel {

// The archive bytes of one host name component: its CP932 form where the
// host maps archive names and the name is UTF-8, its own bytes where it is
// not UTF-8 (extraction wrote such a name as the archive held it); nothing
// when it is UTF-8 with a character CP932 cannot write.
std::optional<std::string> archive_name_of(std::string_view host_name);

}  // namespace quarvel
