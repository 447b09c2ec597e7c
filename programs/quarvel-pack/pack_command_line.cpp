/*
 * Turns quarvel-pack's arguments into one of two runs: a new archive from a tree, or a repack of
 * an original. The arguments pass through answer_alone, then the shared grammar, then a loop that
 * gathers them into PackOptions, and last through misuse, which judges the combination. Each stage
 * returns its own status on a refusal, so neither run starts unless the whole command line is
 * acceptable. Whichever run is chosen, its status goes through status_after_listing, because -v
 * prints on standard output.
 */
#include "programs/quarvel-pack/pack_command_line.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/run_status.h"
#include "pack/like_repack.h"
#include "pack/tree_pack.h"
#include "programs/common/program_command_line.h"
#include "programs/common/standard_output.h"
#include "programs/version.h"
#include "report/messages.h"

namespace quarvel {
namespace {

constexpr std::array<const char*, 2> kUsageForms = {
    "[-v] [--images] TREE OUTPUT.qvx",
    "[-v] --like ORIGINAL.qvx [--add [--images]] TREE OUTPUT.qvx",
};

// The initializers follow the order of ProgramHelp's fields, so a text put in the wrong place
// would still compile but appear in the wrong section. kUsageForms is held as a span, not copied,
// and has to outlive this object.
constexpr ProgramHelp kHelp = {
    kUsageForms,
    // The description.
    "Packs a tree of files into an archive that quarvel extracts back into it. A\n"
    "new archive: directories become levels, files in byte order of their names,\n"
    "names in CP932. With --like, the original archive with the files of TREE\n"
    "that differ from what quarvel extracts from it put in their entries' places:\n"
    "raw files as they are, edited images (NAME.bmp, NAME+xXyY.bmp, an image set's\n"
    "NAME+001.bmp, or the same as .png) re-encoded into the image they came from.\n"
    "Files the original does not hold are listed. The output is written whole\n"
    "under a temporary name and then renamed; the output, its temporary files and\n"
    "the original found inside TREE are left out, each with one line.\n",
    // The options.
    "      --images          BMP and PNG files named NAME.bmp or NAME+xXyY.bmp (or\n"
    "                        .png) become image records named NAME, with the\n"
    "                        smallest of the three methods: a palette file an 8-bit\n"
    "                        record (with transparency, a 32-bit one), a file with\n"
    "                        alpha a 32-bit one, any other a 24-bit one\n"
    "      --like=ORIGINAL   repack ORIGINAL with the files of TREE that differ\n"
    "      --add             with --like, append the files ORIGINAL does not hold\n"
    "                        (--images: as image records where named like images)\n"
    "  -v, --verbose         name each entry replaced or added, on standard output\n"
    "      --                end the options\n"
    "  -h, --help            show this text (alone on the command line)\n"
    "      --version         show the version (alone on the command line)\n",
    // The environment.
    "  none is read\n",
    // The exit statuses.
    "Exit status: 0 when the archive was written, {failure} when the arguments are\n"
    "wrong, a file cannot be read or written, or a file or limit is refused\n"
    "(nothing is written then), {fault} on an internal fault. See {guide:quarvel-pack}.\n",
};

// Each id appears in kOptions and again as a case in run_pack_command_line; a new option needs
// both, and the size of the array raised.
enum OptionId { kLike, kAdd, kImages, kVerbose, kHelpOption, kVersion };

constexpr std::array<ProgramOption, 6> kOptions = {{
    {kLike, 0, "like", "an original archive"},
    {kAdd, 0, "add", nullptr},
    {kImages, 0, "images", nullptr},
    {kVerbose, 'v', "verbose", nullptr},
    {kHelpOption, 'h', "help", nullptr},
    {kVersion, 0, "version", nullptr},
}};

struct PackOptions {
  // Being set is what selects a repack, whatever the text is; an optional also lets a second
  // --like be noticed.
  std::optional<std::string> like;
  bool add = false;
  bool images = false;
  bool verbose = false;
  std::vector<std::string> paths;
};

// What is wrong with a command line that parsed, if anything.
std::string misuse(const PackOptions& options) {
  // The count is settled before anything else, because the callers index paths[0] and paths[1]
  // afterwards. With the operands a, b and c, the message names c, the first one too many.
  if (options.paths.empty()) return "a tree and an output archive are needed";
  if (options.paths.size() == 1) return "an output archive is needed after the tree";
  if (options.paths.size() > 2) return options.paths[2] + ": one tree and one output archive only";
  // --add appends to an original; --images makes a new archive's records,
  // or the appended ones.
  if (options.add && !options.like) return "--add needs --like";
  // So --images passes alone or with both --like and --add, but not with --like only, where no
  // record would be appended for it to apply to.
  if (options.images && options.like && !options.add) return "--images with --like needs --add";
  return "";
}

}  // namespace

int run_pack_command_line(FileSystem& files, int argc, const char* const* argv) {
  const char* program = program_name(argc, argv, "quarvel-pack");
  if (const std::optional<int> answered =
          answer_alone(kHelp, program, "quarvel-pack " QUARVEL_VERSION "\n", argc, argv)) {
    return *answered;
  }

  // A single argument gets no special treatment here, unlike in quarvel-list: one operand parses,
  // and misuse then asks for the output archive.
  ParsedArguments parsed = parse_arguments(argc, argv, kOptions);
  if (!parsed.error.empty()) return refuse_command_line(kHelp, program, parsed.error);
  PackOptions options;
  for (ParsedArguments::Option& option : parsed.options) {
    switch (option.id) {
      case kLike:
        // The flags below may be repeated without effect, but a second --like would silently
        // replace the first original, so it is refused.
        if (options.like) return refuse_command_line(kHelp, program, "--like: given twice");
        // The value can be moved out because parsed.options is not read again; this is why the
        // loop takes each option by non-const reference.
        options.like = std::move(option.value);
        break;
      case kAdd:
        options.add = true;
        break;
      case kImages:
        options.images = true;
        break;
      case kVerbose:
        options.verbose = true;
        break;
      case kHelpOption:
        return refuse_command_line(kHelp, program, beside_others(AloneWord::help));
      case kVersion:
        return refuse_command_line(kHelp, program, beside_others(AloneWord::version));
      default:
        break;
    }
  }
  options.paths = std::move(parsed.operands);
  // Runs only after the loop and the operands have filled options, so the order of the words on
  // the command line does not matter: --add may come before --like.
  if (const std::string wrong = misuse(options); !wrong.empty()) {
    return refuse_command_line(kHelp, program, wrong);
  }

  if (options.like) {
    // The repack is finished before status_after_listing is entered, since it is an argument. With
    // -v, a successful repack still returns -1 when its list could not be written to standard
    // output.
    return status_after_listing(
        run_like_repack(files, {*options.like, options.paths[0], options.paths[1], options.add,
                                options.images, options.verbose}),
        options.verbose);
  }
  // add is not passed on: misuse has already refused it without --like.
  return status_after_listing(
      run_tree_pack(files, {options.paths[0], options.paths[1], options.images, options.verbose}),
      options.verbose);
}

}  // namespace quarvel
