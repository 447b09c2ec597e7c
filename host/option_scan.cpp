#include "host/option_scan.h"

#include <getopt.h>

#include <cstring>
#include <string_view>

namespace quarvel::host {
namespace {

// getopt_long answers with the short name, or for a long name alone with
// this value plus the option's place in the list.
constexpr int kLongOnly = 256;

int answer_of(const OptionName& option, std::size_t index) {
  return option.short_name != 0 ? static_cast<unsigned char>(option.short_name)
                                : kLongOnly + static_cast<int>(index);
}

const OptionName* option_answering(std::span<const OptionName> options, int answer) {
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (answer_of(options[i], i) == answer) return &options[i];
  }
  return nullptr;
}

// "--dir=x" as the user wrote the option: "--dir".
std::string long_spelling(std::string_view argument) {
  return std::string(argument.substr(0, argument.find('=')));
}

bool is_ambiguous(std::span<const OptionName> options, std::string_view spelling) {
  const std::string_view name = spelling.substr(2);
  int matches = 0;
  for (const OptionName& option : options) {
    if (option.long_name == nullptr) continue;
    const std::string_view long_name = option.long_name;
    if (long_name == name) return false;
    if (long_name.starts_with(name)) ++matches;
  }
  return matches > 1;
}

// What is wrong, from what getopt_long left in optopt and optind. A long
// option has been consumed whole by then, so it is the argument before
// optind; a short one is named by its letter.
ScannedArgument scan_error(std::span<const OptionName> options, const char* const* argv) {
  const std::string_view previous = optind > 0 ? argv[optind - 1] : "";
  const OptionName* known = optopt != 0 ? option_answering(options, optopt) : nullptr;
  if (known == nullptr) {
    if (optopt != 0)
      return {ScannedKind::unknown, 0, "", std::string{'-', static_cast<char>(optopt)}};
    const std::string spelling = long_spelling(previous);
    return {is_ambiguous(options, spelling) ? ScannedKind::ambiguous : ScannedKind::unknown, 0, "",
            spelling};
  }
  const bool long_form = previous.starts_with("--");
  const std::string spelling =
      long_form ? long_spelling(previous) : std::string{'-', known->short_name};
  return {known->takes_value ? ScannedKind::missing_value : ScannedKind::unwanted_value, known->id,
          "", spelling};
}

}  // namespace

std::vector<ScannedArgument> scan_options(int argc, const char* const* argv,
                                          std::span<const OptionName> options) {
  // "-": operands come back in their places, between the options, whatever
  // POSIXLY_CORRECT says; ":": no messages of getopt's own, and a missing
  // value told from an unknown option.
  std::string short_options = "-:";
  std::vector<option> long_options;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const OptionName& name = options[i];
    if (name.short_name != 0) {
      short_options += name.short_name;
      if (name.takes_value) short_options += ':';
    }
    if (name.long_name != nullptr) {
      long_options.push_back({name.long_name, name.takes_value ? required_argument : no_argument,
                              nullptr, answer_of(name, i)});
    }
  }
  long_options.push_back({nullptr, 0, nullptr, 0});
  // getopt_long may reorder the pointers (never the strings): a copy of our own.
  std::vector<char*> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(const_cast<char*>(argv[i]));
  arguments.push_back(nullptr);

  std::vector<ScannedArgument> scanned;
  opterr = 0;
  optind = 0;  // a fresh scan, in glibc's and the BSD scanner's terms alike
  for (;;) {
    const int answer =
        getopt_long(argc, arguments.data(), short_options.c_str(), long_options.data(), nullptr);
    if (answer == -1) break;
    if (answer == 1) {
      scanned.push_back({ScannedKind::operand, 0, optarg, ""});
      continue;
    }
    const OptionName* option =
        answer == '?' || answer == ':' ? nullptr : option_answering(options, answer);
    if (option == nullptr) {
      scanned.push_back(scan_error(options, arguments.data()));
      return scanned;
    }
    scanned.push_back({ScannedKind::option, option->id, option->takes_value ? optarg : "", ""});
  }
  // After "--" (or the first operand, where a scanner keeps the POSIX order).
  for (int i = optind; i < argc; ++i) scanned.push_back({ScannedKind::operand, 0, argv[i], ""});
  return scanned;
}

}  // namespace quarvel::host
