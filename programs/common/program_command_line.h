// The grammar the three programs share, and their one layout of help: what
// each program's options are called and what its words mean stay with it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/option_scan.h"

namespace quarvel {

struct ProgramOption {
  int id;
  char short_name;         // 0: a long name only
  const char* long_name;   // nullptr: a short name only
  const char* value_noun;  // what its value is ("a directory"); nullptr: it takes none
};

struct ParsedArguments {
  struct Option {
    int id;
    std::string value;
    std::string spelling;  // as the user wrote it, for messages about it
  };
  std::vector<Option> options;  // in the order given
  std::vector<std::string> operands;
  std::string error;  // what is wrong, for a usage error; empty when nothing is
};

// GNU conventions through the C library's scanner: bundled short options,
// "--name=VALUE" or "--name VALUE", unambiguous prefixes of long names,
// options before or after the operands until "--".
ParsedArguments parse_arguments(int argc, const char* const* argv,
                                std::span<const ProgramOption> options);

// How a program presents itself: the forms of its usage (what follows the
// program's name), then one paragraph, its options, the environment it reads
// and its exit statuses, each a text of whole lines. The words that differ
// by host are written as programs/common/host_words.h names them.
struct ProgramHelp {
  std::span<const char* const> usage_forms;
  const char* description;
  const char* options;
  const char* environment;
  const char* exit_status;
  const char* host_notes = "";  // lines only one kind of host needs, after the description
};

std::string usage_text(const ProgramHelp& help, std::string_view program);

// The help text on standard output: status 0, or -1 when it cannot be written.
int print_help(const ProgramHelp& help, std::string_view program);

// A usage error: the line that says what is wrong, then the usage, on the
// standard error stream. Returns the status, -1.
int refuse_command_line(const ProgramHelp& help, std::string_view program, const std::string& what);

// --help (or -h) and --version count only as the whole command line, so
// that "./--help" can still name a file: `alone` says whether the command
// line is one of them (and which), `beside_others` is the usage error for
// one given with anything else.
enum class AloneWord { none, help, version };
AloneWord alone_word(int argc, const char* const* argv);
std::string beside_others(AloneWord word);

// The version line on standard output: status 0, or -1.
int print_version(const char* line);

// The start the companions' command lines share: no argument gives the usage
// and status -1, `--help` or `--version` alone their text and its status;
// nothing when the command line is for the program's work.
std::optional<int> answer_alone(const ProgramHelp& help, const char* program,
                                const char* version_line, int argc, const char* const* argv);

// The program's name as invoked, or `fallback` without one.
const char* program_name(int argc, const char* const* argv, const char* fallback);

}  // namespace quarvel
