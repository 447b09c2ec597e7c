// What a Windows file system does with a name besides storing it: a device
// name opens the device, a colon opens a stream of another file, a trailing
// dot or space is silently dropped, and some characters are refused. Pure
// functions on host names (UTF-8, "/" between components), so both hosts
// build and test them.
#pragma once

#include <string>
#include <string_view>

namespace quarvel {

enum class WindowsNameProblem {
  none,
  device_name,            // CON, CONIN$, CONOUT$, PRN, AUX, NUL, COM0-9, LPT0-9 (and
                          // COM¹²³, LPT¹²³), with or without extension
  reserved_character,     // < > : " | ? * \ or a control character
  trailing_dot_or_space,  // the name Windows would store is another one
};

// Whether one component of a host path is safe to hand to a Windows file
// system as a plain file or directory name. The empty component and "." name
// the directory they stand in and are safe.
WindowsNameProblem windows_name_problem(std::string_view component);

struct WindowsPathProblem {
  WindowsNameProblem problem = WindowsNameProblem::none;
  std::string_view component;  // the first component with the problem
};

// The first component of a "/"-separated host path that is not safe.
WindowsPathProblem windows_path_problem(std::string_view host_path);

// Appends each byte of `bytes` as the character of the same value (Latin-1),
// in UTF-8: a name that is no CP932 still gets a name, byte for byte.
void append_latin1_as_utf8(std::string_view bytes, std::string& out);

}  // namespace quarvel
