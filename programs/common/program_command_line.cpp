/*
 * Turns a program's option table and help texts into its command-line behaviour. answer_alone
 * deals with an empty command line and with a lone help or version word, and gives nothing when
 * the program should go on to parse_arguments. That function runs the host's scanner over names
 * built from the table and sorts the results into options, operands or one error text. Help and
 * version go to standard output and return the status of finishing it; usage after a mistake goes
 * through the report functions with a failure status.
 */
#include "programs/common/program_command_line.h"

#include <cstdio>

#include "base/run_status.h"
#include "host/host.h"
#include "programs/common/host_words.h"
#include "programs/common/standard_output.h"
#include "report/messages.h"

namespace quarvel {
namespace {

// Points into the caller's table, or is null when no option has the id.
const ProgramOption* option_with_id(std::span<const ProgramOption> options, int id) {
  for (const ProgramOption& option : options) {
    if (option.id == id) return &option;
  }
  return nullptr;
}

std::string scan_error_text(const host::ScannedArgument& scanned,
                            std::span<const ProgramOption> options) {
  const ProgramOption* option = option_with_id(options, scanned.id);
  switch (scanned.kind) {
    case host::ScannedKind::ambiguous: {
      std::string text = scanned.spelling + ": ambiguous option (";
      // Drops the leading "--" so that the rest can be matched against long names. With verbose
      // and version in the table, "--ver" gives "--ver: ambiguous option (--verbose or
      // --version)".
      const std::string_view begun = std::string_view(scanned.spelling).substr(2);
      const char* separator = "";
      for (const ProgramOption& candidate : options) {
        if (candidate.long_name == nullptr ||
            !std::string_view(candidate.long_name).starts_with(begun))
          continue;
        (text += separator) += std::string("--") + candidate.long_name;
        separator = " or ";
      }
      return text + ")";
    }
    case host::ScannedKind::missing_value:
      // The table may have no entry for the id, hence the general wording.
      return scanned.spelling + ": " + (option ? option->value_noun : "a value") + " is needed";
    case host::ScannedKind::unwanted_value:
      return scanned.spelling + ": takes no value";
    case host::ScannedKind::unknown:
    // parse_arguments handles options and operands itself, so these two do not come here from it.
    case host::ScannedKind::option:
    case host::ScannedKind::operand:
      break;
  }
  return scanned.spelling + ": unknown option";
}

}  // namespace

// The first mistake ends the parsing: error is set, and what was gathered before it stays in the
// result. Callers have to look at error before using the rest.
ParsedArguments parse_arguments(int argc, const char* const* argv,
                                std::span<const ProgramOption> options) {
  std::vector<host::OptionName> names;
  for (const ProgramOption& option : options) {
    // A value noun in the table is what makes an option take a value, besides naming that value in
    // messages.
    names.push_back({option.id, option.short_name, option.long_name, option.value_noun != nullptr});
  }
  ParsedArguments parsed;
  for (host::ScannedArgument& scanned : host::scan_options(argc, argv, names)) {
    switch (scanned.kind) {
      case host::ScannedKind::operand:
        parsed.operands.push_back(std::move(scanned.text));
        break;
      case host::ScannedKind::option: {
        // The spelling for messages about the option: the short one where
        // there is one, as the usage line names it.
        const ProgramOption& option = *option_with_id(options, scanned.id);
        // An option without a short name must have a long one, since its spelling is built from
        // it.
        parsed.options.push_back({scanned.id, std::move(scanned.text),
                                  option.short_name != 0 ? std::string{'-', option.short_name}
                                                         : std::string("--") + option.long_name});
        break;
      }
      default:
        parsed.error = scan_error_text(scanned, options);
        return parsed;
    }
  }
  return parsed;
}

std::string usage_text(const ProgramHelp& help, std::string_view program) {
  std::string text;
  for (const char* form : help.usage_forms) {
    // The seven spaces are as wide as "usage: ", so further forms line up under the first.
    text += text.empty() ? "usage: " : "       ";
    text.append(program) += ' ';
    text += form;
    text += '\n';
  }
  return text;
}

int print_help(const ProgramHelp& help, std::string_view program) {
  const std::string text = usage_text(help, program) + '\n' + help.description + help.host_notes +
                           "\nOptions:\n" + help.options + "\nEnvironment:\n" + help.environment +
                           '\n' + help.exit_status;
  // Placeholders are replaced in the joined text, so they work in every part of the help, usage
  // forms included.
  host::write_output_stream(in_host_words(text, host_words()));
  return finish_standard_output();
}

int refuse_command_line(const ProgramHelp& help, std::string_view program,
                        const std::string& what) {
  report("%s\n", what.c_str());
  report_lines(usage_text(help, program));
  return kStatusFailure;
}

// Looks only at a command line of exactly one argument; a help or version word among others gives
// none here.
AloneWord alone_word(int argc, const char* const* argv) {
  if (argc != 2) return AloneWord::none;
  const std::string_view word = argv[1];
  if (word == "--help" || word == "-h") return AloneWord::help;
  if (word == "--version") return AloneWord::version;
  return AloneWord::none;
}

// Every word but help is shown as "--version", so call this only for help or version.
std::string beside_others(AloneWord word) {
  return std::string(word == AloneWord::help ? "--help" : "--version") +
         ": only alone on the command line";
}

// A value is the status to exit with; nullopt means the command line still has to be parsed.
std::optional<int> answer_alone(const ProgramHelp& help, const char* program,
                                const char* version_line, int argc, const char* const* argv) {
  if (argc < 2) {
    report_lines(usage_text(help, program));
    return kStatusFailure;
  }
  switch (alone_word(argc, argv)) {
    case AloneWord::help:
      return print_help(help, program);
    case AloneWord::version:
      return print_version(version_line);
    case AloneWord::none:
      break;
  }
  return std::nullopt;
}

int print_version(const char* line) {
  host::write_output_stream(line);
  return finish_standard_output();
}

const char* program_name(int argc, const char* const* argv, const char* fallback) {
  // A process can be started with no arguments at all, or argv[0] can be the null that ends the
  // list.
  return argc > 0 && argv[0] != nullptr ? argv[0] : fallback;
}

}  // namespace quarvel
