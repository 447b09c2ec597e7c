/*
 * Picks one set of words by the host's name rules and puts it into help texts.
 */
#include "programs/common/host_words.h"

#include "host/host.h"

namespace quarvel {

HostWords host_words() {
  if (host::name_rules() == host::NameRules::windows) return {"UTF-16", "-1", "-2", false};
  return {"UTF-8", "255", "254", true};
}

// Copies the text up to each brace pair, then the replacement, and goes on after the closing
// brace; replacements are not searched again.
std::string in_host_words(std::string_view text, const HostWords& words) {
  static constexpr std::string_view kGuide = "{guide:";
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t open = text.find('{', at);
    const std::size_t close = text.find('}', open);
    // Without an opening brace the second search starts at npos and finds nothing either, so the
    // rest is copied as it stands.
    if (open == std::string_view::npos || close == std::string_view::npos) {
      out.append(text.substr(at));
      break;
    }
    out.append(text.substr(at, open - at));
    const std::string_view name = text.substr(open, close + 1 - open);
    if (name == "{names}") {
      out += words.names_written;
    } else if (name == "{failure}") {
      out += words.failure_status;
    } else if (name == "{fault}") {
      out += words.fault_status;
    } else if (name.starts_with(kGuide)) {
      // Takes off the 7 bytes of the prefix and the closing brace: "{guide:ab}" has 10 bytes and
      // leaves 2.
      const std::string_view program = name.substr(kGuide.size(), name.size() - kGuide.size() - 1);
      out += words.manual_pages ? std::string(program) + "(1)" : std::string("README.txt");
    } else {
      out.append(name);  // braces of the text itself
    }
    at = close + 1;
  }
  return out;
}

}  // namespace quarvel
