// A program's arguments in UTF-8 (from the wide command line on Windows),
// with the argc/argv view that the command-line functions take.
#pragma once

#include <string>
#include <vector>

#include "host/host.h"

namespace quarvel {

class Utf8Arguments {
 public:
  Utf8Arguments(int argc, char** argv) : strings_(host::command_line_arguments(argc, argv)) {
    for (const std::string& argument : strings_) pointers_.push_back(argument.c_str());
  }
  Utf8Arguments(const Utf8Arguments&) = delete;
  Utf8Arguments& operator=(const Utf8Arguments&) = delete;

  int count() const { return static_cast<int>(pointers_.size()); }
  const char* const* values() const { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<const char*> pointers_;
};

}  // namespace quarvel
