// Text as a person is shown it: names from an archive or a tree may hold
// control characters, which a terminal would act on.
#pragma once

#include <string>
#include <string_view>

namespace quarvel {

// The separator a path is shown with on this host: "\" on Windows, "/"
// elsewhere.
char shown_separator();

// `text` with every C0 control character and DEL shown as \xNN (tab and
// line feeds inside it too, so that a name can neither break a line nor move
// the cursor), except the line ends at its very end, and every "/" shown as
// `separator`. The files keep their real names: this is only what is shown.
std::string shown_text(std::string_view text, char separator);

// As above, with this host's separator.
inline std::string shown_text(std::string_view text) {
  return shown_text(text, shown_separator());
}

}  // namespace quarvel
