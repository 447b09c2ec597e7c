#include "report/shown_text.h"

#include "host/host.h"

namespace quarvel {

char shown_separator() {
  return host::name_rules() == host::NameRules::windows ? '\\' : '/';
}

std::string shown_text(std::string_view text, char separator) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == '\n') --end;
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < end; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      static constexpr char kDigits[] = "0123456789abcdef";
      shown += "\\x";
      shown += kDigits[byte >> 4];
      shown += kDigits[byte & 0xF];
    } else if (byte == '/') {
      shown += separator;
    } else {
      shown += static_cast<char>(byte);
    }
  }
  shown.append(text.substr(end));
  return shown;
}

}  // namespace quarvel
