// The words a person types to learn about the program, run through the real
// binary: each answers alone and only as the whole command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support_lib/run_program.h"
#include "tests/support_lib/temp_dir.h"
#include "tools/testkit/archive_builder.h"

namespace quarvel {
namespace {

using testing_support::run_quarvel;
using testing_support::TempDir;

// The banner ends in a blank line and writes the version with a "v", which the plain version line
// leaves out.
const std::string kBanner = "quarvel v1.2.1 by halvorn\n\n";
const std::string kUsage = "usage: " + std::string(QUARVEL_BINARY) + " <input.qvx>\n";

struct InformationCase {
  const char* name;
  std::vector<std::string> arguments;
  // Chooses the check: help is matched at its start and for one later word, the version line as a
  // whole.
  bool help;  // the help text, or the version line
};

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutput) {
  const std::vector<InformationCase> cases = {
      {"long help", {"--help"}, true},
      {"short help", {"-h"}, true},
      {"version", {"--version"}, false},
  };
  for (const InformationCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir output;
    auto result = run_quarvel(c.arguments, output.str());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    if (c.help) {
      // rfind with position 0 can match only at the very start, so this is a prefix test. The
      // added newline requires a blank line between the usage and whatever help text follows.
      EXPECT_EQ(result.output.rfind(kBanner + kUsage + "\n", 0), 0u) << result.output;
      EXPECT_NE(result.output.find("--version"), std::string::npos);
    } else {
      EXPECT_EQ(result.output, "quarvel 1.2.1\n");
    }
    // An empty listing shows that answering created no file or directory.
    EXPECT_EQ(output.listing(), "");
  }
}

TEST(CommandLine, InformationWordsAreFileNamesOtherwise) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string errors;
    int status;
  };
  // Two arguments are never an information request, even when both are the same word, so these
  // rows get the usage on standard error. A single unknown option is taken as an archive name, so
  // its row fails at the open instead.
  const std::vector<Case> cases = {
      {"help beside a path", {"--help", "a.qvx"}, kBanner + kUsage, testing_support::kExitFailure},
      {"version twice",
       {"--version", "--version"},
       kBanner + kUsage,
       testing_support::kExitFailure},
      {"another option",
       {"--verbose"},
       "Could not open --verbose (No such file or directory)\n",
       testing_support::kExitFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir output;
    auto result = run_quarvel(c.arguments, output.str());
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_EQ(result.output, "");
  }
}

// The words are matched as typed: "./--help" names the same file but is not the word "--help", so
// it is opened as an archive. That archive lies in the output directory, which is why the listing
// holds it beside the extracted "x".
TEST(CommandLine, PathSpellingOfHelpIsExtracted) {
  TempDir output;
  output.write("--help", testkit::build_archive({testkit::file("x", testkit::bytes_of("x"))}));
  auto result = run_quarvel({"./--help"}, output.str());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(output.listing(), "--help\nx\n");
}

TEST(CommandLine, UnwritableStandardOutputIsAFailure) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no device that is always full";
#endif
  // /dev/full refuses every write with "No space left on device".
  auto result = testing_support::run_program(
      "/bin/sh", {"-c", std::string(QUARVEL_BINARY) + " --version >/dev/full"}, "/");
  // The shell's status is that of its last command, so the program's own failure status arrives
  // here.
  EXPECT_EQ(result.status, testing_support::kExitFailure);
  EXPECT_EQ(result.errors, "Could not write the standard output (No space left on device)\n");
}

}  // namespace
}  // namespace quarvel
