// quarvel-pack refusing what it cannot do: one row per behaviour, with the
// files, the command line, the expected message and status, and the promise
// that a refused run leaves OUTPUT as it was.
#include <gtest/gtest.h>

#include "programs/version.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support_lib/run_program.h"
#include "tests/support_lib/temp_dir.h"
#include "tools/testkit/archive_builder.h"
#include "tools/testkit/bmp_file.h"
#include "tools/testkit/engine_image_builder.h"

namespace quarvel {
namespace {

using testing_support::ProgramResult;
using testing_support::run_quarvel_list;
using testing_support::run_quarvel_pack;
using testing_support::TempDir;
using namespace testkit;
namespace fs = std::filesystem;

// The parent directories are made first, so one call can place a nested file such as tree/d/c.txt.
// Directories that already exist are accepted, which lets several calls share a parent.
void put(const TempDir& dir, const std::string& relative, const ByteVector& bytes) {
  fs::create_directories((dir.path() / testing_support::utf8_path(relative)).parent_path());
  dir.write(relative, bytes);
}

// An archive with one 24-bit image, pic.dat, and a text file.
ByteVector image_archive() {
  // The third argument picks the pixel depth and the fourth the compression: the listing tests
  // below show 1 as 24-bit and 2 as back-reference. The image is 4 by 3, the same size as the BMP
  // in the like_transparent_bmp_for_a_24bit_image row, so that row turns on transparency and not
  // on a size mismatch.
  return build_archive({file("pic.dat", graphics_record(picture_image(4, 3, 1, 2, 1))),
                        file("notes.txt", bytes_of("notes\n"))});
}

// The standard error of the run is compared as a whole, so `errors` has to hold every expected
// line with its newline; one extra notice from the program fails the row.
struct RefusalCase {
  const char* name;
  std::function<void(const TempDir&)> setup;  // files below the test directory
  std::vector<std::string> arguments;         // {dir} stands for the test directory
  std::string errors;                         // the same placeholder
  int status;
};

// GoogleTest finds this overload through the argument's namespace and shows the row's name when a
// test fails. Without it the struct would be printed as raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

// Replaces every placeholder, so "{dir}/tree" with /tmp/t becomes "/tmp/t/tree". Each search
// starts again at the front of the text, so `dir` must not contain "{dir}" itself, or the loop
// would not end.
std::string with_dir(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
  return text;
}

class PackRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(PackRefusal, StopsBeforeOutputIsTouched) {
  const RefusalCase& c = GetParam();
#if defined(_WIN32)
  // Windows names are UTF-16, and a backslash separates its directories:
  // neither of these trees can be made there.
  const std::string_view name = c.name;
  if (name == "bytes_that_read_as_cp932" || name == "backslash_in_a_name") {
    GTEST_SKIP() << "no such file name on Windows";
  }
#endif
  TempDir dir;
  put(dir, "out.qvx", bytes_of("what was there"));
  c.setup(dir);
  if (IsSkipped()) return;
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments)
    arguments.push_back(with_dir(argument, dir.str()));

  const ProgramResult result = run_quarvel_pack(arguments, dir.str());
  EXPECT_EQ(result.errors, testing_support::as_shown(with_dir(c.errors, dir.str())));
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(dir.read("out.qvx"), bytes_of("what was there"));
  for (const auto& item : fs::directory_iterator(dir.path())) {
    EXPECT_FALSE(item.path().string().ends_with(".part")) << item.path();
  }
}

const std::string kUsage =
    "usage: {pack} [-v] [--images] TREE OUTPUT.qvx\n"
    "       {pack} [-v] --like ORIGINAL.qvx [--add [--images]] TREE OUTPUT.qvx\n";

// The usage, after the line that says what is wrong when there is one.
std::string usage(const std::string& wrong = "") {
  std::string text = wrong.empty() ? kUsage : wrong + "\n" + kUsage;
  for (std::size_t at; (at = text.find("{pack}")) != std::string::npos;) {
    text.replace(at, 6, QUARVEL_PACK_BINARY);
  }
  return text;
}

// The setup for rows that need no files. It leaves tree/ missing, which is the very condition of
// the tree_missing row, and it makes the usage rows show that the arguments are judged before the
// tree is looked for.
void nothing(const TempDir&) {}

std::vector<RefusalCase> refusal_cases() {
  const auto tree_with = [](std::string path, ByteVector bytes) {
    return [path, bytes](const TempDir& dir) { put(dir, "tree/" + path, bytes); };
  };
  const auto like_with = [](std::string path, ByteVector bytes) {
    return [path, bytes](const TempDir& dir) {
      put(dir, "a.qvx", image_archive());
      put(dir, "tree/" + path, bytes);
    };
  };
  return {
      {"no_arguments", nothing, {}, usage(), testing_support::kExitFailure},
      // The grammar the three programs share; each usage error names its cause.
      {"one_path",
       nothing,
       {"{dir}/tree"},
       usage("an output archive is needed after the tree"),
       testing_support::kExitFailure},
      {"three_paths",
       nothing,
       {"a", "b", "c"},
       usage("c: one tree and one output archive only"),
       testing_support::kExitFailure},
      {"only_options",
       nothing,
       {"-v", "--images"},
       usage("a tree and an output archive are needed"),
       testing_support::kExitFailure},
      {"unknown_option",
       nothing,
       {"--imges", "{dir}/tree", "{dir}/out.qvx"},
       usage("--imges: unknown option"),
       testing_support::kExitFailure},
      {"unknown_option_after_the_paths",
       nothing,
       {"{dir}/tree", "{dir}/out.qvx", "-x"},
       usage("-x: unknown option"),
       testing_support::kExitFailure},
      {"option_that_takes_no_value",
       nothing,
       {"--add=yes", "{dir}/tree", "{dir}/out.qvx"},
       usage("--add: takes no value"),
       testing_support::kExitFailure},
      {"like_without_original",
       nothing,
       {"--like"},
       usage("--like: an original archive is needed"),
       testing_support::kExitFailure},
      {"like_twice",
       nothing,
       {"--like=a.qvx", "--like", "b.qvx", "{dir}/tree", "{dir}/out.qvx"},
       usage("--like: given twice"),
       testing_support::kExitFailure},
      {"add_without_like",
       nothing,
       {"--add", "{dir}/tree", "{dir}/out.qvx"},
       usage("--add needs --like"),
       testing_support::kExitFailure},
      {"help_beside_paths",
       nothing,
       {"{dir}/tree", "{dir}/out.qvx", "--help"},
       usage("--help: only alone on the command line"),
       testing_support::kExitFailure},
      {"tree_missing",
       nothing,
       {"{dir}/tree", "{dir}/out.qvx"},
       "Could not open {dir}/tree (not a directory)\n",
       testing_support::kExitFailure},
      {"name_not_in_cp932",
       tree_with("café.txt", bytes_of("x")),
       {"{dir}/tree", "{dir}/out.qvx"},
       "{dir}/tree/café.txt: name cannot be written in CP932, the archive's character set: "
       "rename it with characters CP932 holds (ASCII and Japanese ones), "
       "refused\n",
       testing_support::kExitFailure},
      {"every_refused_name_in_one_run",
       [](const TempDir& dir) {
         put(dir, "tree/café.txt", bytes_of("x"));
         put(dir, "tree/kept.txt", bytes_of("x"));
         put(dir, "tree/Übersetzung/a.txt", bytes_of("x"));
       },
       {"{dir}/tree", "{dir}/out.qvx"},
       "{dir}/tree/café.txt: name cannot be written in CP932, the archive's character set: "
       "rename it with characters CP932 holds (ASCII and Japanese ones), refused\n"
       "{dir}/tree/Übersetzung: name cannot be written in CP932, the archive's character set: "
       "rename it with characters CP932 holds (ASCII and Japanese ones), refused\n",
       testing_support::kExitFailure},
      // Nothing is said to be added when the run refuses a file.
      {"added_names_refused_together",
       [](const TempDir& dir) {
         put(dir, "game.qvx", build_archive({file("a.txt", bytes_of("a"))}));
         put(dir, "tree/a.txt", bytes_of("a"));
         put(dir, "tree/façade.txt", bytes_of("x"));
         put(dir, "tree/new.txt", bytes_of("x"));
         put(dir, "tree/Übersetzung.txt", bytes_of("x"));
       },
       {"--like", "{dir}/game.qvx", "--add", "{dir}/tree", "{dir}/out.qvx"},
       "{dir}/tree/façade.txt: name cannot be written in CP932, the archive's character set: "
       "rename it with characters CP932 holds (ASCII and Japanese ones), refused\n"
       "{dir}/tree/Übersetzung.txt: name cannot be written in CP932, the archive's character "
       "set: rename it with characters CP932 holds (ASCII and Japanese ones), refused\n",
       testing_support::kExitFailure},
      {"bytes_that_read_as_cp932",
       tree_with("\x82\xa0.txt", bytes_of("x")),
       {"{dir}/tree", "{dir}/out.qvx"},
       "{dir}/tree/\x82\xa0.txt: extraction would write it as あ.txt, refused\n",
       testing_support::kExitFailure},
      {"backslash_in_a_name",
       tree_with("a\\b.txt", bytes_of("x")),
       {"{dir}/tree", "{dir}/out.qvx"},
       "{dir}/tree/a\\b.txt: extraction would write it as a/b.txt, refused\n",
       testing_support::kExitFailure},
      {"empty_directory",
       [](const TempDir& dir) {
         put(dir, "tree/kept.txt", bytes_of("x"));
         fs::create_directories(dir.path() / "tree/hollow/inner");
       },
       {"{dir}/tree", "{dir}/out.qvx"},
       "{dir}/tree/hollow: empty directory, which extraction cannot recreate (an archive holds "
       "only files), refused\n",
       testing_support::kExitFailure},
      {"file_holding_an_image_record",
       tree_with("looks_raw.bin", graphics_record(picture_image(2, 2, 1, 0, 1))),
       {"{dir}/tree", "{dir}/out.qvx"},
       "{dir}/tree/looks_raw.bin: holds an engine image record, which extraction would convert, "
       "refused\n",
       testing_support::kExitFailure},
      {"symbolic_link",
       [](const TempDir& dir) {
         fs::create_directories(dir.path() / "tree");
         std::error_code refused;
         fs::create_symlink("/etc/passwd", dir.path() / "tree/link", refused);
         // Windows makes them only for some users, Wine not at all.
         if (refused) GTEST_SKIP() << "no symbolic links here: " << refused.message();
       },
       {"{dir}/tree", "{dir}/out.qvx"},
       "{dir}/tree/link: not a regular file or directory, refused\n",
       testing_support::kExitFailure},
      // Alpha 7 everywhere: transparency the 24-bit image cannot hold.
      {"like_transparent_bmp_for_a_24bit_image",
       like_with("pic.bmp", bmp_file(4, 3, 32, ByteVector(48, 7))),
       {"--like", "{dir}/a.qvx", "{dir}/tree", "{dir}/out.qvx"},
       "{dir}/tree/pic.bmp: has transparency, and the 24-bit image it replaces has none: make "
       "every pixel opaque, or save it without an alpha channel, refused\n",
       testing_support::kExitFailure},
      {"like_bmp_that_is_no_bmp",
       like_with("pic.bmp", bytes_of("not a picture")),
       {"--like", "{dir}/a.qvx", "{dir}/tree", "{dir}/out.qvx"},
       "{dir}/tree/pic.bmp: neither a BMP nor a PNG file: save it as PNG or BMP, refused\n",
       testing_support::kExitFailure},
      {"images_as_bmp_and_png",
       [](const TempDir& dir) {
         put(dir, "tree/pic.bmp", bmp_file(2, 1, 24, ByteVector(8, 9)));
         put(dir, "tree/pic.png", bytes_of("a picture too"));
       },
       {"--images", "{dir}/tree", "{dir}/out.qvx"},
       "{dir}/tree/pic.png: and pic.bmp would both be the image pic: keep only one of them, "
       "refused\n",
       testing_support::kExitFailure},
      {"like_images_without_add",
       nothing,
       {"--like", "{dir}/a.qvx", "--images", "{dir}/tree", "{dir}/out.qvx"},
       usage("--images with --like needs --add"),
       testing_support::kExitFailure},
      {"output_directory_missing",
       tree_with("a.txt", bytes_of("x")),
       {"{dir}/tree", "{dir}/nowhere/out.qvx"},
       "Could not open {dir}/nowhere/out.qvx (No such file or directory)\n",
       testing_support::kExitFailure},
      {"output_is_a_directory",
       [](const TempDir& dir) {
         put(dir, "tree/a.txt", bytes_of("x"));
         fs::create_directories(dir.path() / "taken");
       },
       {"{dir}/tree", "{dir}/taken"},
       "Could not write {dir}/taken (Is a directory)\n",
       testing_support::kExitFailure},
      // Checked before any line about the tree's files.
      {"like_add_past_the_entry_limit",
       [](const TempDir& dir) {
         std::vector<ArchiveItem> items;
         for (int i = 0; i < 65535; ++i) items.push_back(file(std::to_string(i), {}));
         put(dir, "a.qvx", build_archive(items));
         put(dir, "tree/new.txt", bytes_of("n"));
       },
       {"--like", "{dir}/a.qvx", "--add", "{dir}/tree", "{dir}/out.qvx"},
       "{dir}/out.qvx: too many entries for an archive (65536, at most 65535, markers "
       "included)\n",
       testing_support::kExitFailure},
      {"like_original_not_an_archive",
       [](const TempDir& dir) {
         put(dir, "a.qvx", bytes_of("short"));
         fs::create_directories(dir.path() / "tree");
       },
       {"--like", "{dir}/a.qvx", "{dir}/tree", "{dir}/out.qvx"},
       "{dir}/a.qvx: not an archive: shorter than the 16-byte header\n",
       testing_support::kExitFailure},
  };
}

// The row's name becomes part of the test's name. GoogleTest accepts letters, digits and
// underscores there and requires the names to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Refusals, PackRefusal, testing::ValuesIn(refusal_cases()),
                         [](const testing::TestParamInfo<RefusalCase>& row) {
                           return std::string(row.param.name);
                         });

// The packer's own archives inside the tree, and what -v lists: one row per
// behaviour, with the files, the command line, the expected messages and
// standard output, and the paths the new archive holds.
struct OwnArchiveCase {
  const char* name;
  std::function<void(const TempDir&)> setup;
  std::vector<std::string> arguments;  // {dir} stands for the test directory
  std::string errors;
  // {dir} is filled in for `arguments`, `errors` and `output`. `written` and `packed` are used as
  // they stand.
  std::string output;
  std::string written;  // the new archive, relative to the test directory
  std::string packed;   // the paths quarvel-list shows in it, one per line
};

void PrintTo(const OwnArchiveCase& c, std::ostream* os) {
  *os << c.name;
}

class PackOwnArchives : public testing::TestWithParam<OwnArchiveCase> {};

TEST_P(PackOwnArchives, AreLeftOutAndVerboseListsTheChanges) {
  const OwnArchiveCase& c = GetParam();
  TempDir dir;
  c.setup(dir);
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments) {
    arguments.push_back(with_dir(argument, dir.str()));
  }
  const ProgramResult result = run_quarvel_pack(arguments, dir.str());
  EXPECT_EQ(result.errors, testing_support::as_shown(with_dir(c.errors, dir.str())));
  EXPECT_EQ(result.output, testing_support::as_shown(with_dir(c.output, dir.str())));
  EXPECT_EQ(result.status, 0);
  std::string packed;
  const ProgramResult listed = run_quarvel_list({c.written}, dir.str());
  for (std::size_t at = 0; at < listed.output.size();) {
    const std::size_t end = listed.output.find('\n', at);
    packed += listed.output.substr(at, listed.output.find('\t', at) - at) + "\n";
    at = end + 1;
  }
  EXPECT_EQ(packed, testing_support::as_shown(c.packed));
}

std::vector<OwnArchiveCase> own_archive_cases() {
  // A previous run's output and temporaries beside a file of the tree.
  const auto previous_run = [](const TempDir& dir) {
    put(dir, "tree/a.txt", bytes_of("a"));
    put(dir, "tree/out.qvx", build_archive({file("a.txt", bytes_of("old"))}));
    put(dir, "tree/out.qvx.part", bytes_of("stale"));
    put(dir, "tree/out.qvx.part7", bytes_of("stale"));
    put(dir, "tree/out.qvx.partial", bytes_of("mine"));
  };
  const auto original_inside = [](const TempDir& dir) {
    put(dir, "tree/a.txt", bytes_of("edited"));
    put(dir, "tree/new.txt", bytes_of("n"));
    put(dir, "tree/game.qvx",
        build_archive({file("a.txt", bytes_of("a")), file("b.txt", bytes_of("b"))}));
  };
  return {
      {"OutputAndTemporariesOfAnEarlierRun",
       previous_run,
       {"{dir}/tree", "{dir}/tree/out.qvx"},
       "{dir}/tree/out.qvx: is the archive being written, left out\n"
       "{dir}/tree/out.qvx.part: is a temporary file of the archive being written, left out\n"
       "{dir}/tree/out.qvx.part7: is a temporary file of the archive being written, left out\n",
       "",
       "tree/out.qvx",
       "a.txt\nout.qvx.partial\n"},
      {"OutputNamedAnotherWay",
       [](const TempDir& dir) {
         put(dir, "tree/sub/out.qvx", bytes_of("old"));
         put(dir, "tree/z.txt", bytes_of("z"));
       },
       {"{dir}/tree", "{dir}/tree/sub/../sub/out.qvx"},
       // The directory it leaves empty is not refused as an empty one.
       "{dir}/tree/sub/out.qvx: is the archive being written, left out\n",
       "",
       "tree/sub/out.qvx",
       "z.txt\n"},
      {"VerboseNamesEveryFilePacked",
       [](const TempDir& dir) {
         put(dir, "tree/b.txt", bytes_of("b"));
         put(dir, "tree/d/c.txt", bytes_of("c"));
       },
       {"-v", "{dir}/tree", "{dir}/out.qvx"},
       "",
       "added {dir}/tree/b.txt\nadded {dir}/tree/d/c.txt\n",
       "out.qvx",
       "b.txt\nd/c.txt\n"},
      // Options may follow the paths, and a long one may be cut short.
      {"OptionsAfterThePathsAndPrefixes",
       [](const TempDir& dir) { put(dir, "tree/b.txt", bytes_of("b")); },
       {"{dir}/tree", "{dir}/out.qvx", "--verb"},
       "",
       "added {dir}/tree/b.txt\n",
       "out.qvx",
       "b.txt\n"},
      {"OriginalInsideTheTree",
       original_inside,
       {"--like", "{dir}/tree/game.qvx", "{dir}/tree", "{dir}/out.qvx"},
       "{dir}/tree/game.qvx: is the original archive, left out\n"
       "{dir}/tree/new.txt: not in {dir}/tree/game.qvx, left out (--add appends it)\n",
       "",
       "out.qvx",
       "a.txt\nb.txt\n"},
      {"VerboseNamesEntriesReplacedAndAdded",
       original_inside,
       {"--verbose", "--like={dir}/tree/game.qvx", "{dir}/tree", "{dir}/out.qvx", "--ad"},
       "{dir}/tree/game.qvx: is the original archive, left out\n"
       "{dir}/tree/new.txt: not in {dir}/tree/game.qvx, added\n",
       "replaced {dir}/tree/a.txt\nadded {dir}/tree/new.txt\n",
       "out.qvx",
       "a.txt\nb.txt\nnew.txt\n"},
      {"OriginalReplacedInsideTheTree",
       original_inside,
       {"-v", "--like", "{dir}/tree/game.qvx", "{dir}/tree", "{dir}/tree/game.qvx"},
       "{dir}/tree/game.qvx: is the archive being written, left out\n"
       "{dir}/tree/new.txt: not in {dir}/tree/game.qvx, left out (--add appends it)\n",
       "replaced {dir}/tree/a.txt\n",
       "tree/game.qvx",
       "a.txt\nb.txt\n"},
  };
}

INSTANTIATE_TEST_SUITE_P(Rows, PackOwnArchives, testing::ValuesIn(own_archive_cases()),
                         [](const testing::TestParamInfo<OwnArchiveCase>& row) {
                           return std::string(row.param.name);
                         });

TEST(PackLimits, MoreThan65535EntriesAreRefused) {
  if (testing_support::running_under_wine()) {
    GTEST_SKIP() << "65,536 files take minutes to make under Wine";
  }
  TempDir dir;
  // 65,536 file entries: one directory of as many empty files.
  fs::create_directories(dir.path() / "tree");
  for (int i = 0; i < 65536; ++i) {
    std::ofstream(dir.path() / "tree" / std::to_string(i));
  }
  const ProgramResult result =
      run_quarvel_pack({dir.str() + "/tree", dir.str() + "/out.qvx"}, dir.str());
  EXPECT_EQ(result.errors,
            testing_support::as_shown(dir.str() +
                                      "/out.qvx: too many entries for an archive (65536, at most "
                                      "65535, markers included)\n"));
  EXPECT_EQ(result.status, testing_support::kExitFailure);
  EXPECT_FALSE(fs::exists(dir.path() / "out.qvx"));
}

#if !defined(_WIN32)
mode_t mode_of(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// The umask is changed in a child shell, so the test process keeps its own. The argument after the
// script becomes $0 and the rest "$@", so the script runs the packer with tree and out.qvx without
// quoting them into its text. Through exec the packer takes the shell's place, and its status is
// the one returned.
ProgramResult pack_under_umask(const char* umask, const TempDir& dir) {
  return testing_support::run_program(
      "/bin/sh",
      {"-c", std::string("umask ") + umask + " && exec \"$0\" \"$@\"", QUARVEL_PACK_BINARY, "tree",
       "out.qvx"},
      dir.str());
}

// A new archive gets 0666 less the umask, as any file a user makes; one that
// replaces an archive keeps that archive's mode, whatever the umask.
TEST(PackModes, NewArchiveFollowsTheUmaskAndAReplacedOneKeepsItsMode) {
  TempDir dir;
  put(dir, "tree/a.txt", bytes_of("a"));
  for (const auto& [umask, mode] : {std::pair{"022", 0644}, std::pair{"077", 0600}}) {
    fs::remove(dir.path() / "out.qvx");
    EXPECT_EQ(pack_under_umask(umask, dir).status, 0);
    EXPECT_EQ(mode_of(dir.path() / "out.qvx"), static_cast<mode_t>(mode)) << umask;
  }
  fs::permissions(dir.path() / "out.qvx", static_cast<fs::perms>(0604));
  EXPECT_EQ(pack_under_umask("077", dir).status, 0);
  EXPECT_EQ(mode_of(dir.path() / "out.qvx"), 0604u);
}

// A directory that can be listed but not searched: its files are named, but
// what they are cannot be told. The line names the cause. Root reads it all
// unless it gives up the capability to override permissions.
TEST(PackTreeRights, DirectoryListedButNotSearchedNamesTheCause) {
  const bool root = geteuid() == 0;
  if (root && !fs::exists("/usr/bin/setpriv"))
    GTEST_SKIP() << "root, and no setpriv to drop rights";
  TempDir dir;
  put(dir, "tree/d/b.txt", bytes_of("b"));
  chmod((dir.path() / "tree/d").c_str(), 0444);
  const std::string drop =
      root ? "exec /usr/bin/setpriv --bounding-set=-dac_override,-dac_read_search \"$0\" \"$@\""
           : "exec \"$0\" \"$@\"";
  const ProgramResult result = testing_support::run_program(
      "/bin/sh", {"-c", drop, QUARVEL_PACK_BINARY, "tree", "out.qvx"}, dir.str());
  chmod((dir.path() / "tree/d").c_str(), 0755);
  EXPECT_EQ(result.errors, "Could not read tree/d/b.txt (Permission denied)\n");
  EXPECT_EQ(result.status, testing_support::kExitFailure);
  EXPECT_FALSE(fs::exists(dir.path() / "out.qvx"));
}
#endif

// A run that was killed leaves its temporary file; the next run takes that
// name over instead of writing beside it, so they never pile up.
TEST(PackTemporary, OneLeftByAKilledRunIsReplacedNotAddedTo) {
  TempDir dir;
  put(dir, "tree/a.txt", bytes_of("a"));
  put(dir, "out.qvx.part", bytes_of("the start of an archive that was never finished"));
  const ProgramResult packed = run_quarvel_pack({"tree", "out.qvx"}, dir.str());
  EXPECT_EQ(packed.status, 0) << packed.errors;
  // The listing names everything in the directory, so a leftover out.qvx.part or a second
  // temporary under another name would show.
  EXPECT_EQ(dir.listing(), "out.qvx\ntree/\ntree/a.txt\n");
}

TEST(Companions, HelpAndVersionGoToStandardOutput) {
  TempDir dir;
  // Both programs have to meet the same expectations, so the runners are called through one loop;
  // they need the same signature for that.
  for (const auto& run : {run_quarvel_pack, run_quarvel_list}) {
    const ProgramResult help = run({"--help"}, dir.str());
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("usage:"), std::string::npos) << help.output;
    const ProgramResult version = run({"--version"}, dir.str());
    EXPECT_EQ(version.status, 0);
    // The version macro is joined to its neighbours as a string literal. The space before and the
    // newline after it ensure that the whole version matches and not a part of a longer one.
    EXPECT_NE(version.output.find(" " QUARVEL_VERSION "\n"), std::string::npos) << version.output;
    EXPECT_EQ(run({"-h"}, dir.str()).output, help.output);
    EXPECT_EQ(help.errors + version.errors, "");
  }
}

}  // namespace
}  // namespace quarvel
