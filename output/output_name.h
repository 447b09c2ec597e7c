// The name of an output as its maker hands it over: the entry's path less its
// extension (`prefix`) and what a converter adds to it (`suffix`: "+x3y4.bmp",
// "+001.bmp"). The parts stay apart so that a skip line can name the addition
// alone ("ARCHIVE: entry N as +001.bmp") without taking the name apart again.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <utility>

namespace quarvel {

struct OutputName {
  OutputName() = default;
  OutputName(std::string name_prefix, std::string name_suffix)
      : prefix(std::move(name_prefix)), suffix(std::move(name_suffix)) {}
  // A name given whole (a user's path, a name nothing was added to) is all
  // prefix.
  template <typename Whole>
  requires std::convertible_to<const Whole&, std::string_view> OutputName(
      const Whole& whole)  // NOLINT(google-explicit-constructor)
      : prefix(std::string_view(whole)) {}

  std::string joined() const { return prefix + suffix; }
  bool operator==(const OutputName&) const = default;

  std::string prefix;
  std::string suffix;
};

}  // namespace quarvel
