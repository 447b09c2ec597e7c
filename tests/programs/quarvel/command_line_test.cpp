// The command line through the real binary: the words a person types to
// learn about the program, and the options that choose where and what to
// extract, one row per behaviour (CTest runs every row in both thread modes).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "programs/version.h"
#include "tests/support_lib/run_program.h"
#include "tests/support_lib/temp_dir.h"
#include "tools/testkit/archive_builder.h"
#include "tools/testkit/engine_image_builder.h"

namespace quarvel {
namespace {

using testing_support::kExitFailure;
using testing_support::run_quarvel;
using testing_support::TempDir;
using namespace testkit;

// Runs the quarvel binary with chosen arguments and checks its exit status, both output streams
// and the files left in its working directory. Separate tests cover the help and version texts, an
// archive named like an option and an output that cannot be written. The rest is a table:
// option_cases() builds its rows with row(), with() and prepared(), and the suite at the end turns
// each row into one test. The shared test body sets up the directories first, then runs the
// program, then compares, so a row holds only data and one optional setup step.
const std::string kBanner = "quarvel v" QUARVEL_VERSION " by halvorn\n\n";
// Names the program by the path the tests start it with. It ends in one newline: the help must
// begin with this line and an empty one, while a usage error puts its message in front of it.
const std::string kUsage =
    "usage: " + std::string(QUARVEL_BINARY) + " [-v] [-C DIR] [--png] [--] ARCHIVE [PATTERN...]\n";

// Status zero and empty errors are expected of every case, so a case holds only what differs.
struct InformationCase {
  const char* name;
  std::vector<std::string> arguments;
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
      // rfind with position 0 can match only at the very start, so a result of 0 means the output
      // begins with the usage line and npos means it does not.
      EXPECT_EQ(result.output.rfind(kUsage + "\n", 0), 0u) << result.output;
      // Beyond its first lines the help is checked only for these words, so its wording can change
      // without touching the test.
      for (const char* option : {"--version", "--directory=", "--verbose", "--"}) {
        EXPECT_NE(result.output.find(option), std::string::npos) << option;
      }
    } else {
      // The whole output is compared here, so a banner or a second line would fail.
      EXPECT_EQ(result.output, testing_support::as_shown("quarvel " QUARVEL_VERSION "\n"));
    }
    // The directory is new for each case, so an empty listing shows that the run wrote no file.
    EXPECT_EQ(output.listing(), "");
  }
}

// Windows shows the statuses as -1 and -2 (%ERRORLEVEL%), keeps names in
// UTF-16 and has no manual pages: the three programs' help says so there.
TEST(CommandLine, HelpSpeaksOfTheHost) {
#if defined(_WIN32)
  // The help must hold every one of these words and none of the list below, so a text meant for
  // the other kind of host fails even when it also says the right thing.
  const std::vector<std::string> words = {"-1 when", "-2 on an internal fault", "README.txt"};
  const std::vector<std::string> absent = {"255", "254", "(1)", "UTF-8"};
#else
  // A POSIX exit status keeps the low eight bits, so -1 is seen as 255 and -2 as 254.
  const std::vector<std::string> words = {"255 when", "254 on an internal fault", "(1)"};
  const std::vector<std::string> absent = {"README.txt", "UTF-16"};
#endif
  for (const char* program : {QUARVEL_BINARY, QUARVEL_PACK_BINARY, QUARVEL_LIST_BINARY}) {
    SCOPED_TRACE(program);
    TempDir output;
    const auto result = testing_support::run_program(program, {"--help"}, output.str());
    EXPECT_EQ(result.status, 0);
    for (const std::string& word : words)
      EXPECT_NE(result.output.find(word), std::string::npos) << word;
    for (const std::string& word : absent)
      EXPECT_EQ(result.output.find(word), std::string::npos) << word;
  }
}

TEST(CommandLine, PathSpellingOfHelpIsExtracted) {
  TempDir output;
  // The archive's own name is an option word. Only the "./" in the argument makes it a path, and
  // the archive stays in the final listing beside the extracted x.
  output.write("--help", build_archive({file("x", bytes_of("x"))}));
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
  for (const std::string& arguments : {std::string(" --version"), std::string(" -v a.qvx")}) {
    SCOPED_TRACE(arguments);
    TempDir output;
    output.write("a.qvx", build_archive({file("x", bytes_of("x"))}));
    // The shell is there for the redirection. It ends with the status of its last command, so the
    // program's own status comes through. Each arguments string begins with a space because it is
    // joined straight to the binary's path.
    auto result = testing_support::run_program(
        "/bin/sh", {"-c", std::string(QUARVEL_BINARY) + arguments + " >/dev/full"}, output.str());
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_EQ(result.errors,
              testing_support::as_shown(
                  "Could not write the standard output (No space left on device)\n"));
  }
}

// The offset shows in the name of the output: the set member with offset 3 is expected as
// icons+001+x3y0.bmp, the one with offset 0 as plain icons+000.bmp.
ByteVector small_image(std::uint16_t offset_x = 0) {
  GraphicsImage image = picture_image(4, 2, 0, 1, 3);
  image.offset_x = offset_x;
  return graphics_record(image);
}

// Two texts, an image and an image set of two, a top-level file.
ByteVector sample_archive() {
  // The order counts: push and pop enclose a directory's entries, and the verbose rows expect the
  // names in this order, readme.txt before notes.txt.
  return build_archive({push("docs"), file("readme.txt", bytes_of("r")),
                        file("notes.txt", bytes_of("n")), pop(), push("gfx"),
                        file("logo.dat", small_image()),
                        file("icons.dat", composition_record({small_image(), small_image(3)})),
                        pop(), file("top.bin", bytes_of("t"))});
}

// In the order of listing(), which goes by name and not by the archive's table: notes.txt stands
// before readme.txt here.
const std::string kWholeTree =
    "docs/\ndocs/notes.txt\ndocs/readme.txt\ngfx/\ngfx/icons+000.bmp\ngfx/icons+001+x3y0.bmp\n"
    "gfx/logo.bmp\ntop.bin\n";

// The listing with every line below `directory`, and the directory itself.
std::string below(const std::string& directory, const std::string& listing) {
  // The directory must end in a slash, as it is joined directly to each line: "out/" with
  // "docs/\ntop.bin\n" gives "out/\nout/docs/\nout/top.bin\n". An empty listing gives the
  // directory's line alone.
  std::string out = directory + "\n";
  for (std::size_t start = 0; start < listing.size();) {
    // Each line of the listing must end in a newline. Without the last one find gives npos, end +
    // 1 wraps to 0 and the loop begins again at the first line.
    const std::size_t end = listing.find('\n', start);
    // The newline is copied along: for "docs/\n" start is 0 and end is 5, so six characters are
    // taken and the next line starts at 6.
    out += directory + listing.substr(start, end + 1 - start);
    start = end + 1;
  }
  return out;
}

// One run of the program and all that is expected of it. The defaults describe the plain case: the
// sample archive outside the working directory, nothing prepared, nothing printed and status 0.
struct OptionCase {
  // Also the name of the GoogleTest case, so it must be unique among the rows and made of letters
  // and digits.
  const char* name = "";
  // {archive} stands for the archive's path: outside the working directory
  // unless `archive_at` names a place in it.
  std::vector<std::string> arguments;
  // Complete, so it also counts what the row itself put there: the files made by prepare and an
  // archive written at archive_at.
  std::string listing;  // the working directory afterwards
  // {archive} is replaced here as in the arguments, but not in output or listing.
  std::string errors;
  std::string output;
  int status = 0;
  ByteVector archive = sample_archive();
  // A path relative to the working directory, which is also what {archive} then stands for.
  std::string archive_at;
  // Called with the working directory before the archive is written and the program runs.
  std::function<void(const TempDir&)> prepare = nullptr;
};

OptionCase row(const char* name, std::vector<std::string> arguments, std::string listing,
               std::string errors, std::string output, int status) {
  // Archive, archive_at and prepare keep their defaults; with() and prepared() replace them.
  OptionCase c;
  c.name = name;
  c.arguments = std::move(arguments);
  c.listing = std::move(listing);
  c.errors = std::move(errors);
  c.output = std::move(output);
  c.status = status;
  return c;
}

// The row with its own archive, written at `at` in the working directory
// when that is not empty.
OptionCase with(OptionCase c, ByteVector archive, std::string at = "") {
  // The row comes in and goes out by value, so calls can be nested around row() inside the table.
  c.archive = std::move(archive);
  c.archive_at = std::move(at);
  return c;
}

OptionCase prepared(OptionCase c, std::function<void(const TempDir&)> prepare) {
  c.prepare = std::move(prepare);
  return c;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OptionCase. Without it a failure would print the object's raw bytes.
void PrintTo(const OptionCase& c, std::ostream* os) {
  *os << c.name;
}

std::string with_archive(std::string text, const std::string& archive) {
  const std::string placeholder = "{archive}";
  // Every pass searches from the start again until no placeholder is left, so the archive's path
  // must not contain {archive} itself. A text that names it twice takes two passes; one without it
  // comes back unchanged.
  for (std::size_t at; (at = text.find(placeholder)) != std::string::npos;) {
    text.replace(at, placeholder.size(), archive);
  }
  return text;
}

class CommandLineOptions : public testing::TestWithParam<OptionCase> {};

TEST_P(CommandLineOptions, ChooseWhereAndWhatToExtract) {
  const OptionCase& c = GetParam();
  TempDir input;
  TempDir output;
  if (c.prepare) c.prepare(output);
  // In a directory of its own, so that the archive does not appear in the listing of the working
  // directory.
  std::string archive = (input.path() / "a.qvx").string();
  if (c.archive_at.empty()) {
    input.write("a.qvx", c.archive);
  } else {
    // For "out/a.qvx" this makes out; for "-x" the parent is the working directory itself, which
    // exists already, and nothing is made.
    std::filesystem::create_directories((output.path() / c.archive_at).parent_path());
    output.write(c.archive_at, c.archive);
    // Relative from here on, because the program runs in that directory and its messages are
    // expected to name the archive as it was given.
    archive = c.archive_at;
  }
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments)
    arguments.push_back(with_archive(argument, archive));

  auto result = run_quarvel(arguments, output.str());

  // These checks do not stop the test, so one run shows every difference at once.
  EXPECT_EQ(result.errors, testing_support::as_shown(with_archive(c.errors, archive)));
  EXPECT_EQ(result.output, testing_support::as_shown(c.output));
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(output.listing(), c.listing);
}

// Rows do not depend on each other and may stand in any order. A skipped output makes the status a
// failure even when the rest is extracted, so some rows expect both files and kExitFailure. Where
// a usage error is expected, the listing shows that nothing was extracted before it.
std::vector<OptionCase> option_cases() {
  const auto blocker = [](const TempDir& output) { output.write("blocker", bytes_of("file")); };
  // The old file must still be listed after the run, which shows that an existing directory is
  // added to and not replaced.
  const auto old_file = [](const TempDir& output) {
    std::filesystem::create_directory(output.path() / "out");
    output.write("out/old", bytes_of("o"));
  };
  // For the row whose only argument is "-v" while a file of that name exists: it is taken as the
  // archive. OptionAloneIsNoArchive gives the same argument without the file and expects a usage
  // error.
  const ByteVector only_x = build_archive({file("x", bytes_of("x"))});
  // Some rows work in pairs: --verb fits only --verbose, while --ver also fits --version and is
  // ambiguous. In DirectoryTakesTheNextArgument -C takes the archive's path as its value, so no
  // archive is left. The forged names "a\0b\0" are given with their length, 4, because a
  // string_view made from the literal alone would end at the first zero byte.
  return {
      row("NoOptions", {"{archive}"}, kWholeTree, "", "", 0),
      row("DirectoryIsMadeAndHoldsTheTree", {"-C", "out", "{archive}"}, below("out/", kWholeTree),
          "", "", 0),
      row("DirectoryOptionSpellings", {"{archive}", "--directory=a", "top.bin"}, "a/\na/top.bin\n",
          "", "", 0),
      row("DirectoryJoinedToTheShortOption", {"-Ca", "{archive}", "top.bin"}, "a/\na/top.bin\n", "",
          "", 0),
      prepared(row("ExistingDirectoryIsUsed", {"--directory", "out", "{archive}", "top.bin"},
                   "out/\nout/old\nout/top.bin\n", "", "", 0),
               old_file),
      row("DirectoryParentMustExist", {"-C", "no/such", "{archive}"}, "",
          "Could not create directory no/such (No such file or directory)\n", "", kExitFailure),
      prepared(row("DirectoryThatIsAFile", {"-C", "blocker", "{archive}"}, "blocker\n",
                   "Could not open blocker (Not a directory)\n", "", kExitFailure),
               blocker),
      row("MissingArchiveCreatesNoDirectory", {"-C", "out", "missing.qvx"}, "",
          "Could not open missing.qvx (No such file or directory)\n", "", kExitFailure),
      // Names are contained in the directory, and messages name paths below
      // it, as without -C.
      with(row("ContainmentAndMessagesAreRelativeToTheDirectory", {"-C", "out", "{archive}"},
               "out/\nout/abs/\nout/abs/x\nout/kept\n",
               "../escape: path leads outside the working directory, skipped\n"
               "/abs/x: absolute path, extracted below the working directory as abs/x (further "
               "absolute paths likewise)\n",
               "", kExitFailure),
           build_archive({file("../escape", bytes_of("e")), push(""), file("abs/x", bytes_of("a")),
                          pop(), file("kept", bytes_of("k"))})),
      with(row("ArchiveInsideTheDirectoryIsNeverAnOutput", {"-C", "out", "out/a.qvx"},
               "out/\nout/a.qvx\nout/other\n", "a.qvx: is the archive being extracted, skipped\n",
               "", kExitFailure),
           build_archive({file("a.qvx", bytes_of("x")), file("other", bytes_of("o"))}),
           "out/a.qvx"),
      row("PatternsSelectByListedPath", {"{archive}", "./docs/*.txt", "t?p.bin"},
          "docs/\ndocs/notes.txt\ndocs/readme.txt\ntop.bin\n", "", "", 0),
      row("ImageSetsMatchByMemberNames", {"{archive}", "gfx/icons+00[1-9]*"},
          "gfx/\ngfx/icons+001+x3y0.bmp\n", "", "", 0),
      row("DoubleStarCrossesDirectories", {"{archive}", "**/*.bmp"},
          "gfx/\ngfx/icons+000.bmp\ngfx/icons+001+x3y0.bmp\ngfx/logo.bmp\n", "", "", 0),
      row("DirectoryPatternTakesWhatItHolds", {"{archive}", "docs"},
          "docs/\ndocs/notes.txt\ndocs/readme.txt\n", "", "", 0),
      row("PatternMatchingNothingIsNamedAfterTheRun",
          {"{archive}", "gfx/icons.dat", "top.bin", "*.txt"}, "top.bin\n",
          "gfx/icons.dat: not found in {archive}\n*.txt: not found in {archive}\n", "",
          kExitFailure),
      // Skip lines only for what is selected; an entry known by its number
      // has no path to select.
      with(
          row("SkipsOutsideTheSelectionAreQuiet", {"{archive}", "kept"}, "kept\n", "", "", 0),
          build_archive({file("../escape", bytes_of("e")),
                         file(std::string(300, 'n'), bytes_of("n")), file("kept", bytes_of("k"))})),
      with(row("SkipsInsideTheSelectionAreReported", {"{archive}", "../*"}, "",
               "../escape: path leads outside the working directory, skipped\n", "", kExitFailure),
           build_archive({file("../escape", bytes_of("e")), file("kept", bytes_of("k"))})),
      row("VerboseNamesEveryFileWrittenInTableOrder", {"-v", "{archive}"}, kWholeTree, "",
          "docs/readme.txt\ndocs/notes.txt\ngfx/logo.bmp\ngfx/icons+000.bmp\n"
          "gfx/icons+001+x3y0.bmp\ntop.bin\n",
          0),
      row("VerboseWithDirectoryAndPatterns",
          {"{archive}", "--verbose", "-C", "out", "gfx/i*", "docs/n*"},
          "out/\nout/docs/\nout/docs/notes.txt\nout/gfx/\nout/gfx/icons+000.bmp\n"
          "out/gfx/icons+001+x3y0.bmp\n",
          "", "docs/notes.txt\ngfx/icons+000.bmp\ngfx/icons+001+x3y0.bmp\n", 0),
      with(row("VerboseLeavesOutSkippedOutputs", {"-v", "{archive}"}, "b\n",
               "a: data run past the end of the archive, skipped\n", "b\n", kExitFailure),
           forge_archive(2, 16, {}, {{0, 0, 1000}, {2, 0, 4}},
                         bytes_of(std::string_view("a\0b\0", 4)))),
      with(row("DoubleDashEndsOptions", {"--", "-v", "-C"}, "-C\n-v\n", "", "", 0),
           build_archive({file("-C", bytes_of("c"))}), "-v"),
      with(row("OneArgumentIsAnExistingArchiveWhateverItsName", {"-v"}, "-v\nx\n", "", "", 0),
           only_x, "-v"),
      // GNU conventions: bundles, prefixes, options after the operands.
      row("BundledShortOptions", {"-vC", "out", "{archive}", "top.bin"}, "out/\nout/top.bin\n", "",
          "top.bin\n", 0),
      row("UnambiguousPrefixesOfLongOptions", {"--verb", "--dir=a", "{archive}", "top.bin"},
          "a/\na/top.bin\n", "", "top.bin\n", 0),
      row("OptionsAfterTheOperands", {"{archive}", "top.bin", "-v", "-Ca"}, "a/\na/top.bin\n", "",
          "top.bin\n", 0),
      with(row("OptionsEndAtDoubleDash", {"-Ca", "--", "{archive}", "-v"}, "a/\na/-v\n", "", "", 0),
           build_archive({file("-v", bytes_of("v")), file("w", bytes_of("w"))})),
      // A pattern naming an image selects all its files; --png patterns
      // match the names that run writes.
      row("ImageSetNameSelectsEveryMember", {"{archive}", "gfx/icons"},
          "gfx/\ngfx/icons+000.bmp\ngfx/icons+001+x3y0.bmp\n", "", "", 0),
      row("PngRunMatchesTheNamesItWrites", {"--png", "{archive}", "gfx/*.png", "gfx/logo.bmp"},
          "gfx/\ngfx/icons+000.png\ngfx/icons+001+x3y0.png\ngfx/logo.png\n",
          "gfx/logo.bmp: not found in {archive}\n", "", kExitFailure),
      // Each usage error says what is wrong, then the usage line.
      row("OptionAloneIsNoArchive", {"-v"}, "", "an archive is needed\n" + kUsage, "",
          kExitFailure),
      row("DirectoryWithoutValue", {"{archive}", "-C"}, "", "-C: a directory is needed\n" + kUsage,
          "", kExitFailure),
      row("LongDirectoryWithoutValue", {"{archive}", "--directory"}, "",
          "--directory: a directory is needed\n" + kUsage, "", kExitFailure),
      row("DirectoryTakesTheNextArgument", {"-C", "{archive}"}, "",
          "an archive is needed\n" + kUsage, "", kExitFailure),
      row("DirectoryTwice", {"-C", "a", "-C", "b", "{archive}"}, "", "-C: given twice\n" + kUsage,
          "", kExitFailure),
      row("HelpBesideAPathIsNoHelp", {"--help", "{archive}"}, "",
          "--help: only alone on the command line\n" + kUsage, "", kExitFailure),
      row("VersionTwice", {"--version", "--version"}, "",
          "--version: only alone on the command line\n" + kUsage, "", kExitFailure),
      row("AmbiguousPrefix", {"--ver", "{archive}"}, "",
          "--ver: ambiguous option (--verbose or --version)\n" + kUsage, "", kExitFailure),
      row("ValueForAnOptionThatTakesNone", {"--verbose=yes", "{archive}"}, "",
          "--verbose: takes no value\n" + kUsage, "", kExitFailure),
      row("UnknownOptionAlone", {"--verbosely"}, "", "--verbosely: unknown option\n" + kUsage, "",
          kExitFailure),
      row("UnknownOptionBesideAnArchive", {"-x", "{archive}"}, "", "-x: unknown option\n" + kUsage,
          "", kExitFailure),
      row("UnknownOptionInABundle", {"-vx", "{archive}"}, "", "-x: unknown option\n" + kUsage, "",
          kExitFailure),
      row("UnknownLongOptionWithAValue", {"{archive}", "--fast=1"}, "",
          "--fast: unknown option\n" + kUsage, "", kExitFailure),
      // Beside other arguments an option is one, whatever files there are:
      // "--" or "./" names such a file.
      with(row("UnknownOptionThatNamesAFileIsStillAnOption", {"-x", "top.bin"}, "-x\n",
               "-x: unknown option\n" + kUsage, "", kExitFailure),
           sample_archive(), "-x"),
  };
}

INSTANTIATE_TEST_SUITE_P(Rows, CommandLineOptions, testing::ValuesIn(option_cases()),
                         [](const testing::TestParamInfo<OptionCase>& row) {
                           // Names each test after its row instead of its index, so adding a row
                           // does not rename those after it.
                           return std::string(row.param.name);
                         });

}  // namespace
}  // namespace quarvel
