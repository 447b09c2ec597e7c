// The pipeline under the limits of real machines: each row runs the binary
// under one limit (threads, open files, address space, a small file system,
// a file size), once on one thread and once on eight, and expects the same
// tree, messages and status from both, and the ones the row names.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/statvfs.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support_lib/run_program.h"
#include "tests/support_lib/sanitizer_build.h"
#include "tests/support_lib/temp_dir.h"
#include "tools/testkit/archive_builder.h"
#include "tools/testkit/engine_image_builder.h"

namespace quarvel {
namespace {

using testing_support::kExitFailure;
using testing_support::ProgramResult;
using testing_support::TempDir;
using namespace testkit;

// A 32768 x 32767 image of empty planes: 116 bytes that become a 4 GiB BMP.
ByteVector disk_filling_image() {
  return graphics_record_raw(32768, 32767, 0, 1, ByteVector(16, 0));
}

#if !defined(_WIN32)
// The limits are set with prlimit, and the small file system is a POSIX
// mount.

// A 32-bit run-length image whose planes code `samples` samples of each
// plane in two-sample runs (the rest of its pixels stay zero): `samples / 2`
// token pairs per plane, so that an entry can be made large enough to be
// handed over in a batch of its own while its pixel array stays untouched.
ByteVector run_length_image(std::uint16_t width, std::uint16_t height, std::uint32_t samples) {
  ByteWriter plane;
  for (std::uint32_t i = 0; i < samples / 2; ++i) plane.u8(0xFF).u8(0x07);
  ByteWriter body;
  for (int i = 0; i < 4; ++i)
    body.u32(static_cast<std::uint32_t>(plane.size())).bytes(plane.data());
  return graphics_record_raw(width, height, 0, 1, body.take());
}

// Files of about 40 KB in twelve directories, with an image among them:
// many batches, so that eight workers each hold an output open at once.
ByteVector many_small_files() {
  std::vector<ArchiveItem> items;
  for (int d = 0; d < 12; ++d) {
    items.push_back(push("dir" + std::to_string(d)));
    for (int f = 0; f < 30; ++f) {
      items.push_back(
          file("f" + std::to_string(f) + ".txt", counting(40000 + static_cast<std::size_t>(f))));
    }
    items.push_back(pop());
  }
  items.push_back(file("logo.dat", graphics_record(picture_image(6, 4, 1, 2, 3))));
  return build_archive(items);
}

// Names one per line in the order a listing has them.
std::string listing(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + "\n";
  return text;
}

std::string many_small_files_listing() {
  std::set<std::string> names{"logo.bmp"};
  for (int d = 0; d < 12; ++d) {
    const std::string dir = "dir" + std::to_string(d) + "/";
    names.insert(dir);
    for (int f = 0; f < 30; ++f) names.insert(dir + "f" + std::to_string(f) + ".txt");
  }
  return listing(names);
}

// Four directories of sixteen files of about 100 KB: a 2 MiB file system
// takes twenty of them and part of the twenty-first.
ByteVector files_for_a_small_disk() {
  std::vector<ArchiveItem> items;
  for (int d = 0; d < 4; ++d) {
    items.push_back(push("d" + std::to_string(d)));
    for (int f = 0; f < 16; ++f) {
      items.push_back(file(
          "f" + std::to_string(f) + ".bin",
          ByteVector(100000 + static_cast<std::size_t>(f), static_cast<std::uint8_t>('A' + f))));
    }
    items.push_back(pop());
  }
  return build_archive(items);
}

// What a run leaves: every path with its size and a hash of its bytes.
std::map<std::string, std::string> tree_summary(const std::filesystem::path& root) {
  std::map<std::string, std::string> summary;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = testing_support::utf8_string(item.path().lexically_relative(root));
    if (item.is_directory()) {
      summary[name + "/"] = "";
      continue;
    }
    std::ifstream in(item.path(), std::ios::binary);
    std::uint64_t hash = 1469598103934665603u;
    std::uint64_t size = 0;
    std::vector<char> chunk(1 << 20);
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
      for (std::streamsize i = 0; i < in.gcount(); ++i) {
        hash = (hash ^ static_cast<unsigned char>(chunk[static_cast<std::size_t>(i)])) *
               1099511628211u;
      }
      size += static_cast<std::uint64_t>(in.gcount());
    }
    summary[name] = std::to_string(size) + " " + std::to_string(hash);
  }
  return summary;
}

std::string listing_of(const std::map<std::string, std::string>& summary,
                       const std::string& left_out) {
  std::string text;
  for (const auto& [name, contents] : summary) {
    if (name != left_out) text += name + "\n";
  }
  return text;
}

// What a row needs of the machine it runs on.
enum class Needs {
  nothing,
  // A limit of the address space, which the sanitizers' shadow memory
  // cannot live under.
  address_space_limit,
  // A user of its own: limits of processes do not bind root, and the count
  // is per user.
  user_of_its_own,
  // A small file system of its own, mounted in a mount namespace.
  small_file_system,
};

struct LimitCase {
  const char* name;
  ByteVector (*archive)();
  // The limit, as prlimit sets it for the binary.
  std::string limit;
  Needs needs;
  std::string listing;  // expected tree, but for `failed_output`
  std::string errors;
  int status;
  // The output the run stopped at, which may be left partly written.
  std::string failed_output;
  std::vector<std::string> options = {};  // before the archive
};

void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.name;
}

bool is_posix_root() {
  return geteuid() == 0;
}

// Why this machine cannot run the row, or nothing.
std::string unmet_need(Needs needs) {
  const bool sanitized =
      testing_support::kAddressSanitizerBuild || testing_support::kThreadSanitizerBuild;
  switch (needs) {
    case Needs::nothing:
      return "";
    case Needs::address_space_limit:
      return sanitized ? "the sanitizers' shadow memory lives under no address-space limit" : "";
    case Needs::user_of_its_own:
      if (testing_support::kThreadSanitizerBuild)
        return "ThreadSanitizer starts a thread of its own";
      if (!is_posix_root() || !std::filesystem::exists("/usr/bin/setpriv")) {
        return "needs root and setpriv to run as a user of its own";
      }
      return "";
    case Needs::small_file_system:
      return std::filesystem::exists("/usr/bin/unshare") ? "" : "no unshare to mount a file system";
  }
  return "";
}

// Why the sanitizers cannot work under the row's limit, or nothing. Neither
// says anything then about the program: in release builds the rows pass.
std::string sanitizer_conflict(const LimitCase& c) {
  if (testing_support::kLeakSanitizerBuild && c.limit == "--nproc=1") {
    return "LeakSanitizer cannot start its thread at exit when no thread can start";
  }
  // The check of a virtual call tries whether the object's type can be read
  // through a pipe; with no descriptor left for one it reports a valid object
  // as having no type. Under a limit of eight, eight workers holding their
  // outputs open leave none now and then.
  if (testing_support::kUndefinedBehaviorSanitizerBuild &&
      std::string_view(c.limit).starts_with("--nofile=")) {
    return "UndefinedBehaviorSanitizer's type check needs descriptors the limit leaves none of";
  }
  return "";
}

struct ModeResult {
  ProgramResult run;
  std::map<std::string, std::string> tree;
};

std::vector<std::string> with_program(std::vector<std::string> arguments,
                                      const std::vector<std::string>& program) {
  arguments.insert(arguments.end(), program.begin(), program.end());
  return arguments;
}

// Runs the binary on `archive` under the row's limit with QUARVEL_THREADS
// set to `threads`; the tree is what it left in the working directory.
ModeResult run_under_limit(const LimitCase& c, const std::string& archive, int threads) {
  TempDir output;
  std::vector<std::string> program{QUARVEL_BINARY};
  program.insert(program.end(), c.options.begin(), c.options.end());
  program.push_back(archive);
  // A file-size limit would end the run with a signal at the first write
  // past it; ignored (as a shell's trap leaves it), the write fails instead.
  const std::string script = "export QUARVEL_THREADS=" + std::to_string(threads) +
                             "; trap '' XFSZ; exec /usr/bin/prlimit " + c.limit + " ";
  ModeResult result;
  switch (c.needs) {
    case Needs::nothing:
    case Needs::address_space_limit:
      result.run = testing_support::run_program(
          "/bin/sh", with_program({"-c", script + "\"$0\" \"$@\""}, program), output.str());
      break;
    case Needs::user_of_its_own: {
      // A user that owns nothing else, so that the count is this run's.
      const std::string user = std::to_string(40000 + getpid() % 20000);
      std::filesystem::permissions(output.path(), std::filesystem::perms::all);
      result.run = testing_support::run_program(
          "/bin/sh",
          with_program({"-c", script + "/usr/bin/setpriv --reuid=" + user + " --regid=" + user +
                                  " --clear-groups \"$0\" \"$@\""},
                       program),
          output.str());
      break;
    }
    case Needs::small_file_system: {
      // The file system lives as long as the namespace: the tree is copied
      // out before it ends. Status 77 says it could not be mounted.
      std::filesystem::create_directory(output.path() / "disk");
      std::filesystem::create_directory(output.path() / "tree");
      std::vector<std::string> arguments{is_posix_root() ? "-m" : "-Urm", "/bin/sh", "-c",
                                         "mount -t tmpfs -o size=2m none disk 2>/dev/null || "
                                         "exit 77; cd disk; (" +
                                             script +
                                             "\"$0\" \"$@\"); status=$?; cp -a . ../tree; "
                                             "exit $status"};
      arguments = with_program(arguments, program);
      result.run = testing_support::run_program("/usr/bin/unshare", arguments, output.str());
      result.tree = tree_summary(output.path() / "tree");
      return result;
    }
  }
  result.tree = tree_summary(output.path());
  return result;
}

class ExtractionUnderLimits : public testing::TestWithParam<LimitCase> {};

TEST_P(ExtractionUnderLimits, BothModesGiveTheExpectedResult) {
  const LimitCase& c = GetParam();
  if (const char* threads = std::getenv("QUARVEL_THREADS");
      threads != nullptr && std::string_view(threads) == "1") {
    GTEST_SKIP() << "runs both thread modes itself; the suite's other pass covers it";
  }
  if (!std::filesystem::exists("/usr/bin/prlimit")) GTEST_SKIP() << "no prlimit to set limits";
  if (const std::string why = unmet_need(c.needs); !why.empty()) GTEST_SKIP() << why;
  if (const std::string why = sanitizer_conflict(c); !why.empty()) GTEST_SKIP() << why;
  TempDir input;
  input.write("archive.qvx", c.archive());
  const std::string archive = (input.path() / "archive.qvx").string();

  const ModeResult one = run_under_limit(c, archive, 1);
  if (c.needs == Needs::small_file_system && one.run.status == 77) {
    GTEST_SKIP() << "cannot mount a small file system here";
  }
  EXPECT_EQ(one.run.errors, c.errors) << "one thread";
  EXPECT_EQ(one.run.status, c.status) << "one thread";
  EXPECT_EQ(listing_of(one.tree, c.failed_output), c.listing) << "one thread";

  const ModeResult eight = run_under_limit(c, archive, 8);
  EXPECT_EQ(eight.run.errors, one.run.errors);
  EXPECT_EQ(eight.run.status, one.run.status);
  EXPECT_EQ(eight.tree, one.tree);
}

// All of d0 and the first four files of d1.
std::string small_disk_listing() {
  std::set<std::string> names{"d0/", "d1/"};
  for (int f = 0; f < 16; ++f) names.insert("d0/f" + std::to_string(f) + ".bin");
  for (int f = 0; f < 4; ++f) names.insert("d1/f" + std::to_string(f) + ".bin");
  return listing(names);
}

ByteVector text_file_archive() {
  return build_archive({push("docs"), file("a.txt", bytes_of("a")), pop(),
                        file("logo.dat", graphics_record(picture_image(6, 4, 1, 2, 3))),
                        file("b.txt", bytes_of("b"))});
}

std::vector<LimitCase> limit_cases() {
  const std::string small_tree = "b.txt\ndocs/\ndocs/a.txt\nlogo.bmp\n";
  return {
      // Threads count against the user's processes.
      {"NoThreadCanStart", text_file_archive, "--nproc=1", Needs::user_of_its_own, small_tree, "",
       0, ""},
      {"TwoOfEightThreadsStart", many_small_files, "--nproc=3", Needs::user_of_its_own,
       many_small_files_listing(), "", 0, ""},
      // Standard streams and the archive leave four.
      {"EightOpenFiles", many_small_files, "--nofile=8", Needs::nothing, many_small_files_listing(),
       "", 0, ""},
      // The entry that could not be opened is left absent, its directory too.
      {"NoOpenFileLeft", text_file_archive, "--nofile=4", Needs::nothing, "",
       "Could not open docs/a.txt (Too many open files)\n", kExitFailure, ""},
      // One 256 MiB image fits beside the program, two do not.
      {"TwoLargeImagesInLimitedAddressSpace",
       [] {
         const ByteVector image = run_length_image(8192, 8192, 1 << 20);
         return build_archive({file("a.dat", image), file("b.dat", image)});
       },
       "--as=409600000", Needs::address_space_limit, "a.bmp\nb.bmp\n", "", 0, ""},
      // Images of 24 MiB, which the budget lets two workers convert at once:
      // in 62 MiB only one fits at a time.
      {"ImagesThatFitOnlyOneAtATime",
       [] {
         const ByteVector image = run_length_image(6144, 1024, 1200000);
         return build_archive({file("a.dat", image), file("b.dat", image), file("c.dat", image)});
       },
       "--as=65536000", Needs::address_space_limit, "a.bmp\nb.bmp\nc.bmp\n", "", 0, ""},
      // The same as PNG files, each written whole in memory beside its
      // pixels: two at once do not fit in 120 MB, one does beside the
      // workers' stacks.
      {"PngImagesThatFitOnlyOneAtATime",
       [] {
         const ByteVector image = run_length_image(6144, 1024, 1200000);
         std::vector<ArchiveItem> items;
         for (const char* name : {"a.dat", "b.dat", "c.dat", "d.dat", "e.dat"}) {
           items.push_back(file(name, image));
         }
         return build_archive(items);
       },
       "--as=120000000",
       Needs::address_space_limit,
       "a.png\nb.png\nc.png\nd.png\ne.png\n",
       "",
       0,
       "",
       {"--png"}},
      {"SmallFileSystemFills", files_for_a_small_disk, "", Needs::small_file_system,
       small_disk_listing(), "Could not write d1/f4.bin (No space left on device)\n", kExitFailure,
       "d1/f4.bin"},
      // 116 bytes that would become a 4 GiB file stop before writing any.
      {"ImageLargerThanTheFileSystem",
       [] {
         return build_archive({file("before.txt", bytes_of("b")),
                               file("fill.dat", disk_filling_image()),
                               file("after.txt", bytes_of("a"))});
       },
       "", Needs::small_file_system, "before.txt\n",
       "Could not write fill.bmp (No space left on device)\n", kExitFailure, ""},
      // A file-size limit refuses the write part-way.
      {"FileSizeLimit",
       [] {
         return build_archive({file("a.txt", bytes_of("a")), file("b.txt", bytes_of("b")),
                               file("big.bin", ByteVector(3 << 20, 'x'))});
       },
       "--fsize=2097152", Needs::nothing, "a.txt\nb.txt\n",
       "Could not write big.bin (File too large)\n", kExitFailure, "big.bin"},
  };
}

INSTANTIATE_TEST_SUITE_P(Limits, ExtractionUnderLimits, testing::ValuesIn(limit_cases()),
                         [](const testing::TestParamInfo<LimitCase>& row) {
                           return std::string(row.param.name);
                         });

// Raw files copied in chunks and read whole, images and an image set, so
// that every kind of buffer an entry needs is asked for.
ByteVector entries_of_every_kind() {
  std::vector<ArchiveItem> items{push("raw")};
  for (int f = 0; f < 6; ++f)
    items.push_back(file("big" + std::to_string(f) + ".bin",
                         counting(static_cast<std::size_t>(600000 + 7 * f))));
  for (int f = 0; f < 30; ++f)
    items.push_back(file("s" + std::to_string(f) + ".txt", counting(static_cast<std::size_t>(f))));
  items.push_back(pop());
  items.push_back(file("logo.dat", graphics_record(picture_image(256, 256, 0, 1, 5))));
  items.push_back(
      file("set.dat", composition_record({graphics_record(picture_image(96, 64, 1, 2, 6)),
                                          graphics_record(picture_image(64, 96, 2, 0, 7))})));
  return build_archive(items);
}

// Runs `arguments` under a limit of `kib` KiB of address space.
ProgramResult run_in_address_space(std::uint64_t kib, int threads,
                                   const std::vector<std::string>& arguments,
                                   const std::string& directory) {
  std::vector<std::string> shell{"-c",
                                 "export QUARVEL_THREADS=" + std::to_string(threads) +
                                     "; exec /usr/bin/prlimit --as=" + std::to_string(kib << 10) +
                                     " \"$0\" \"$@\"",
                                 QUARVEL_BINARY};
  shell.insert(shell.end(), arguments.begin(), arguments.end());
  return testing_support::run_program("/bin/sh", shell, directory);
}

// From the least address space the program starts in, up a megabyte: a run
// either succeeds or says only that memory ran short (status 255), and every
// file it leaves is whole. A crash's line and status, or a cut file, fail.
TEST(ExtractionUnderLimits, TightAddressSpaceEndsWithMemoryLinesAndWholeFiles) {
  if (const char* threads = std::getenv("QUARVEL_THREADS");
      threads != nullptr && std::string_view(threads) == "1") {
    GTEST_SKIP() << "runs both thread modes itself; the suite's other pass covers it";
  }
  if (!std::filesystem::exists("/usr/bin/prlimit")) GTEST_SKIP() << "no prlimit to set limits";
  if (const std::string why = unmet_need(Needs::address_space_limit); !why.empty()) {
    GTEST_SKIP() << why;
  }
  TempDir input;
  input.write("archive.qvx", entries_of_every_kind());
  const std::string archive = (input.path() / "archive.qvx").string();
  // What a run with memory enough leaves, with BMP and with PNG files.
  std::map<std::string, std::string> expected[2];
  for (const bool png : {false, true}) {
    TempDir whole;
    ASSERT_EQ(testing_support::run_quarvel(png ? std::vector<std::string>{"--png", archive}
                                               : std::vector<std::string>{archive},
                                           whole.str())
                  .status,
              0);
    expected[png] = tree_summary(whole.path());
  }

  // The least limit under which the program starts at all.
  std::uint64_t low = 1024;
  std::uint64_t high = 256 << 10;
  while (high - low > 16) {
    const std::uint64_t middle = (low + high) / 2;
    (run_in_address_space(middle, 1, {"--version"}, input.str()).status == 0 ? high : low) = middle;
  }
  for (std::uint64_t kib = high; kib < high + 1024; kib += 32) {
    const struct {
      int threads;
      bool png;
    } modes[] = {{1, false}, {4, false}, {4, true}};
    for (const auto [threads, png] : modes) {
      TempDir output;
      const ProgramResult run = run_in_address_space(
          kib, threads,
          png ? std::vector<std::string>{"--png", archive} : std::vector<std::string>{archive},
          output.str());
      const std::string where = std::to_string(kib) + " KiB, " + std::to_string(threads) +
                                " threads" + (png ? ", PNG: " : ": ") + run.errors;
      const std::map<std::string, std::string> left = tree_summary(output.path());
      if (run.status == 0) {
        EXPECT_EQ(left, expected[png]) << where;
        EXPECT_EQ(run.errors, "") << where;
        continue;
      }
      EXPECT_EQ(run.status, kExitFailure) << where;
      for (std::size_t line = 0; line < run.errors.size(); line = run.errors.find('\n', line) + 1) {
        EXPECT_NE(run.errors.substr(line, run.errors.find('\n', line) - line)
                      .find(": not enough memory to "),
                  std::string::npos)
            << where;
      }
      for (const auto& [name, contents] : left) {
        const auto found = expected[png].find(name);
        EXPECT_TRUE(found != expected[png].end() && found->second == contents)
            << name << ", " << where;
      }
    }
  }
}
#endif

// An image set of a few kilobytes whose hundred members would take 400 GiB
// is refused as a whole before its first member is written, on the file
// system the tests run on (both thread modes: the suite runs twice).
TEST(ExtractionRoom, ImageSetLargerThanTheFileSystemStopsBeforeItsFirstMember) {
  TempDir output;
  std::vector<ByteVector> members(100, disk_filling_image());
  output.write("set.qvx", build_archive({file("before.txt", bytes_of("b")),
                                         file("set.dat", composition_record(members)),
                                         file("after.txt", bytes_of("a"))}));
  const std::filesystem::space_info space = std::filesystem::space(output.path());
  if (space.available / 100 >= (std::uintmax_t{4} << 30)) {
    GTEST_SKIP() << "this file system has room for the set";
  }

#if defined(_WIN32)
  const ProgramResult result = testing_support::run_quarvel({"set.qvx"}, output.str());
#else
  // Under a file-size limit a binary that wrote the members anyway would
  // fail at the first rather than fill the disk.
  const ProgramResult result = testing_support::run_program(
      "/bin/sh",
      {"-c", "trap '' XFSZ; ulimit -f 16384; exec \"$0\" \"$@\"", QUARVEL_BINARY, "set.qvx"},
      output.str());
#endif

  EXPECT_EQ(result.errors, "Could not write set+000.bmp (No space left on device)\n");
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_EQ(output.listing(), "before.txt\nset.qvx\n");
}

}  // namespace
}  // namespace quarvel
