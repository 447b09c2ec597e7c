// The packer's one line for what it will not pack: "FILE: WHY, refused".
// Every refusal comes before the output is touched.
#pragma once

#include <string>

namespace quarvel {

// The line, ending in a newline, for the caller to print with the others.
std::string refusal(const std::string& shown, const std::string& why);

// Prints the line and stops the run with the failure status.
[[noreturn]] void refuse(const std::string& shown, const std::string& why);

}  // namespace quarvel
