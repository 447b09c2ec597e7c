#include "programs/quarvel-pack/pack_command_line.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "base/run_status.h"
#include "host/host.h"
#include "pack/like_repack.h"
#include "pack/tree_pack.h"
#include "programs/common/host_words.h"
#include "programs/common/standard_output.h"
#include "programs/version.h"
#include "report/messages.h"

namespace quarvel {
namespace {

// Two lines, each a message of its own.
constexpr char kUsage[] = "usage: %s [-v] [--images] <tree> <output.qvx>\n";
constexpr char kUsageLike[] =
    "       %s [-v] --like <original.qvx> [--add [--images]] <tree> <output.qvx>\n";

constexpr char kHelp[] =
    "Packs a tree of files into an archive that quarvel extracts back into it.\n"
    "\n"
    "usage: %s [-v] [--images] <tree> <output.qvx>\n"
    "    A new archive: directories become levels, files in byte order of their\n"
    "    names, names in CP932. With --images, NAME.bmp and NAME+xXyY.bmp become\n"
    "    image records named NAME, with the smallest of the three methods.\n"
    "\n"
    "usage: %s [-v] --like <original.qvx> [--add [--images]] <tree> <output.qvx>\n"
    "    The original archive with the files of <tree> that differ from what quarvel\n"
    "    extracts from it put in their entries' places: raw files as they are, edited\n"
    "    images (NAME.bmp or NAME.png) re-encoded into the image they came from. Files\n"
    "    the original does not hold are listed; --add appends them, --images as\n"
    "    image records where they are named like images.\n"
    "\n"
    "The output is written whole under a temporary name and then renamed. The\n"
    "output, its temporary files and the original found inside <tree> are left\n"
    "out, each with one line.\n"
    "\n"
    "  -v, --verbose  name each entry replaced or added, on standard output\n"
    "  --             ends the options\n"
    "  -h, --help     show this text\n"
    "  --version      show the version\n"
    "\n";

// The end of the help, in the host's words.
std::string exit_statuses() {
  const HostWords words = host_words();
  return std::string("Exit status: 0 when the archive was written, ") + words.failure_status +
         " when the arguments are\n"
         "wrong, a file cannot be read or written, or a file or limit is refused\n"
         "(nothing is written then), " +
         words.fault_status + " on an internal fault. See " + words.guide_of("quarvel-pack") +
         ".\n";
}

struct PackOptions {
  std::optional<std::string> like;
  bool add = false;
  bool images = false;
  bool verbose = false;
  std::vector<std::string> paths;
};

// With -v the list went to standard output, which must have taken it.
int finished(int status, bool verbose) {
  if (!verbose) return status;
  const int listed = finish_standard_output();
  return status != kStatusSuccess ? status : listed;
}

}  // namespace

int run_pack_command_line(FileSystem& files, int argc, const char* const* argv) {
  const char* program = argc > 0 ? argv[0] : "quarvel-pack";
  auto usage = [&] {
    report(kUsage, program);
    report(kUsageLike, program);
    return kStatusFailure;
  };
  // As quarvel's: only as the whole command line.
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::string help(sizeof(kHelp) + 2 * std::string_view(program).size(), '\0');
    const int length = std::snprintf(help.data(), help.size(), kHelp, program, program);
    help.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    host::write_output_stream(help + exit_statuses());
    return finish_standard_output();
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    host::write_output_stream("quarvel-pack " QUARVEL_VERSION "\n");
    return finish_standard_output();
  }

  PackOptions options;
  int i = 1;
  // Options come before the two paths; anything after the first path is one.
  for (; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--like") {
      if (options.like || i + 1 >= argc) return usage();
      options.like = argv[++i];
    } else if (argument == "--add") {
      if (options.add) return usage();
      options.add = true;
    } else if (argument == "--images") {
      if (options.images) return usage();
      options.images = true;
    } else if (argument == "-v" || argument == "--verbose") {
      options.verbose = true;
    } else if (argument == "--") {
      ++i;
      break;
    } else if (argument.starts_with("--")) {
      return usage();
    } else {
      break;
    }
  }
  for (; i < argc; ++i) options.paths.emplace_back(argv[i]);
  if (options.paths.size() != 2) return usage();
  // --add appends to an original; --images makes a new archive's records,
  // or the appended ones.
  if (options.add && !options.like) return usage();
  if (options.images && options.like && !options.add) return usage();

  if (options.like) {
    return finished(run_like_repack(files, {*options.like, options.paths[0], options.paths[1],
                                            options.add, options.images, options.verbose}),
                    options.verbose);
  }
  return finished(
      run_tree_pack(files, {options.paths[0], options.paths[1], options.images, options.verbose}),
      options.verbose);
}

}  // namespace quarvel
