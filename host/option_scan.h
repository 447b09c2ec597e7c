// The C library's long-option scanner (getopt_long) over a program's
// arguments, without its messages: each argument comes back as an option, an
// operand or what is wrong with it, and the programs say it in their words.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace quarvel::host {

struct OptionName {
  int id;                 // what the option comes back as
  char short_name;        // 0: a long name only
  const char* long_name;  // nullptr: a short name only
  bool takes_value;
};

enum class ScannedKind { option, operand, unknown, ambiguous, missing_value, unwanted_value };

struct ScannedArgument {
  ScannedKind kind;
  int id = 0;            // the option, for option, missing_value and unwanted_value
  std::string text;      // the option's value or the operand
  std::string spelling;  // the option as the user wrote it ("-C", "--dir"), for errors
};

// GNU conventions: bundled short options ("-vC DIR", "-CDIR"), "--name VALUE"
// and "--name=VALUE", unambiguous prefixes of long names, options before or
// after the operands until "--". Scanning ends at the first error, which is
// the last element. Operands keep their order.
std::vector<ScannedArgument> scan_options(int argc, const char* const* argv,
                                          std::span<const OptionName> options);

}  // namespace quarvel::host
