#include "names/windows_names.h"

#include <array>
#include <cstdint>

namespace quarvel {
namespace {

char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equals_ignoring_case(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ascii_upper(text[i]) != upper[i]) return false;
  }
  return true;
}

// The superscript digits one, two and three, which Windows also takes as
// port numbers (COM¹, LPT³).
constexpr std::array<std::string_view, 3> kSuperscriptDigits = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};

// COM0 and LPT0 are reserved too, as current Windows documents them.
bool is_port_number(std::string_view text) {
  if (text.size() == 1) return text[0] >= '0' && text[0] <= '9';
  for (std::string_view digit : kSuperscriptDigits) {
    if (text == digit) return true;
  }
  return false;
}

// Windows looks at the part before the first dot, less trailing spaces:
// "con.txt", "Nul.tar.gz" and "aux .log" all name devices, and "CONOUT$.txt"
// the console.
bool is_device_name(std::string_view component) {
  std::string_view stem = component.substr(0, component.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (equals_ignoring_case(stem, device)) return true;
  }
  if (stem.size() < 4) return false;
  const std::string_view kind = stem.substr(0, 3);
  return (equals_ignoring_case(kind, "COM") || equals_ignoring_case(kind, "LPT")) &&
         is_port_number(stem.substr(3));
}

// The backslash among them: it separates directories on Windows, and in a
// host name it stands only where a name that is no CP932 became Latin-1
// characters ("\xeb\x5c" is "ë\\"), which is one component everywhere else.
bool is_reserved_character(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  if (byte < 0x20) return true;
  switch (c) {
    case '\\':
    case '<':
    case '>':
    case ':':
    case '"':
    case '|':
    case '?':
    case '*':
      return true;
    default:
      return false;
  }
}

}  // namespace

WindowsNameProblem windows_name_problem(std::string_view component) {
  if (component.empty() || component == ".") return WindowsNameProblem::none;
  for (char c : component) {
    if (is_reserved_character(c)) return WindowsNameProblem::reserved_character;
  }
  if (component.back() == '.' || component.back() == ' ') {
    return WindowsNameProblem::trailing_dot_or_space;
  }
  if (is_device_name(component)) return WindowsNameProblem::device_name;
  return WindowsNameProblem::none;
}

WindowsPathProblem windows_path_problem(std::string_view host_path) {
  std::size_t start = 0;
  while (start <= host_path.size()) {
    std::size_t end = host_path.find('/', start);
    if (end == std::string_view::npos) end = host_path.size();
    const std::string_view component = host_path.substr(start, end - start);
    const WindowsNameProblem problem = windows_name_problem(component);
    if (problem != WindowsNameProblem::none) return {problem, component};
    start = end + 1;
  }
  return {};
}

void append_latin1_as_utf8(std::string_view bytes, std::string& out) {
  for (char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
}

}  // namespace quarvel
