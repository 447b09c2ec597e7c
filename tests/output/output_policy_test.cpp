// What the output policy guarantees a user, through the real binary: the
// archive being extracted is never an output, whatever name leads to it; an
// output replaces whatever else stands at its name, so that nothing is
// written through a link and two runs into one folder never mix their files;
// and allocations whose size the archive decides end in a message, never a
// crash. In-process, on the in-memory file system: the room an image set
// needs, counted with what the files it replaces give back.
#include "output/output_policy.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/run_status.h"
#include "extract/extraction_driver.h"
#include "tests/support_lib/run_program.h"
#include "tests/support_lib/sanitizer_build.h"
#include "tests/support_lib/temp_dir.h"
#include "tools/testkit/archive_builder.h"
#include "tools/testkit/engine_image_builder.h"
#include "tools/testkit/memory_file_system.h"

namespace quarvel {
namespace {

using testing_support::ProgramResult;
using testing_support::run_program;
using testing_support::run_quarvel;
using testing_support::TempDir;
using namespace testkit;

namespace fs = std::filesystem;

enum class SecondName { same_name, hard_link, symbolic_link };

struct ArchiveNameCase {
  const char* name;
  SecondName how;
};

void PrintTo(const ArchiveNameCase& c, std::ostream* out) {
  *out << c.name;
}

class ArchiveIsNeverAnOutput : public testing::TestWithParam<ArchiveNameCase> {};

TEST_P(ArchiveIsNeverAnOutput, EntryNamedLikeTheArchiveIsSkipped) {
  TempDir dir;
  const std::string entry_name = GetParam().how == SecondName::same_name ? "a.qvx" : "other.qvx";
  const ByteVector archive =
      build_archive({file("first", bytes_of("1")), file(entry_name, bytes_of("overwrite")),
                     file("after", bytes_of("2"))});
  dir.write("a.qvx", archive);
  if (GetParam().how == SecondName::hard_link)
    fs::create_hard_link(dir.path() / "a.qvx", dir.path() / "other.qvx");
  if (GetParam().how == SecondName::symbolic_link) {
    std::error_code refused;
    fs::create_symlink("a.qvx", dir.path() / "other.qvx", refused);
    // Windows makes them only for some users, Wine not at all.
    if (refused) GTEST_SKIP() << "no symbolic links here: " << refused.message();
  }

  const ProgramResult result = run_quarvel({"a.qvx"}, dir.str());

  EXPECT_EQ(result.errors, entry_name + ": is the archive being extracted, skipped\n");
  EXPECT_EQ(result.status, testing_support::kExitFailure);
  EXPECT_EQ(dir.read("a.qvx"), archive);
  EXPECT_EQ(dir.read("first"), bytes_of("1"));
  EXPECT_EQ(dir.read("after"), bytes_of("2"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, ArchiveIsNeverAnOutput,
    testing::Values(ArchiveNameCase{"SameName", SecondName::same_name},
                    ArchiveNameCase{"HardLink", SecondName::hard_link},
                    ArchiveNameCase{"SymbolicLink", SecondName::symbolic_link}),
    [](const testing::TestParamInfo<ArchiveNameCase>& row) { return std::string(row.param.name); });

TEST(ArchiveIsNeverAnOutputTest, ConvertedImageNamedLikeTheArchiveIsSkipped) {
  TempDir dir;
  const ByteVector archive =
      build_archive({file("logo.dat", graphics_record(picture_image(3, 2, 1, 0, 1))),
                     file("after", bytes_of("2"))});
  dir.write("logo.bmp", archive);

  const ProgramResult result = run_quarvel({"logo.bmp"}, dir.str());

  EXPECT_EQ(result.errors, "logo.bmp: is the archive being extracted, skipped\n");
  EXPECT_EQ(result.status, testing_support::kExitFailure);
  EXPECT_EQ(dir.read("logo.bmp"), archive);
  EXPECT_EQ(dir.read("after"), bytes_of("2"));
}

TEST(ArchiveIsNeverAnOutputTest, ReadOnlyArchiveIsRecognisedWhenTheOpenIsRefused) {
  TempDir dir;
  const ByteVector archive =
      build_archive({file("a.qvx", bytes_of("overwrite")), file("after", bytes_of("2"))});
  dir.write("a.qvx", archive);
  fs::permissions(dir.path() / "a.qvx",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ProgramResult result;
#if defined(_WIN32)
  // The read-only attribute binds every user.
  result = run_quarvel({"a.qvx"}, dir.str());
#else
  if (geteuid() == 0) {
    // Root opens read-only files for writing unless it gives up the
    // capability to override permissions.
    const char* setpriv = "/usr/bin/setpriv";
    if (!fs::exists(setpriv)) GTEST_SKIP() << "root, and no setpriv to drop rights";
    result =
        run_program(setpriv, {"--bounding-set=-dac_override", QUARVEL_BINARY, "a.qvx"}, dir.str());
  } else {
    result = run_quarvel({"a.qvx"}, dir.str());
  }
#endif
  EXPECT_EQ(result.errors, "a.qvx: is the archive being extracted, skipped\n");
  EXPECT_EQ(result.status, testing_support::kExitFailure);
  EXPECT_EQ(dir.read("a.qvx"), archive);
  EXPECT_EQ(dir.read("after"), bytes_of("2"));
}

// What stands at an output's name when the run begins.
enum class InTheWay {
  symbolic_link_outside,
  dangling_symbolic_link,
  hard_link_outside,
  symbolic_link_to_a_device,
  pipe
};

struct InTheWayCase {
  const char* name;
  InTheWay what;
  const char* output;  // its name, from an entry `g.txt` or an image `logo.dat`
};

void PrintTo(const InTheWayCase& c, std::ostream* out) {
  *out << c.name;
}

// Why it cannot be set up here, or empty once it is.
std::string put_in_the_way(InTheWay what, const fs::path& at, const fs::path& outside) {
  std::error_code refused;
  switch (what) {
    case InTheWay::symbolic_link_outside:
      fs::create_symlink(outside, at, refused);
      break;
    case InTheWay::dangling_symbolic_link:
      fs::create_symlink("missing.txt", at, refused);
      break;
    case InTheWay::hard_link_outside:
      fs::create_hard_link(outside, at, refused);
      break;
    case InTheWay::symbolic_link_to_a_device:
      if (!fs::exists("/dev/null")) return "no /dev/null here";
      fs::create_symlink("/dev/null", at, refused);
      break;
    case InTheWay::pipe:
#if defined(_WIN32)
      return "no named pipes in a Windows folder";
#else
      if (mkfifo(at.c_str(), 0644) != 0) return "mkfifo failed";
#endif
      break;
  }
  // Windows makes symbolic links only for some users, Wine not at all.
  return refused ? "cannot make it here: " + refused.message() : "";
}

class ExistingNameIsReplaced : public testing::TestWithParam<InTheWayCase> {};

TEST_P(ExistingNameIsReplaced, TheOutputIsAFileOfItsOwnAndNothingOutsideChanges) {
  const InTheWayCase& c = GetParam();
  TempDir dir;
  fs::create_directories(dir.path() / "out");
  fs::create_directories(dir.path() / "outside");
  dir.write("outside/target.txt", bytes_of("outside, untouched"));
  dir.write("a.qvx", build_archive({file("g.txt", bytes_of("the new bytes")),
                                    file("logo.dat", graphics_record(picture_image(3, 2, 1, 0, 1))),
                                    file("after", bytes_of("2"))}));
  TempDir clean;
  ASSERT_EQ(run_quarvel({(dir.path() / "a.qvx").string()}, clean.str()).status, 0);
  const fs::path at = dir.path() / "out" / c.output;
  if (const std::string why = put_in_the_way(c.what, at, dir.path() / "outside" / "target.txt");
      !why.empty()) {
    GTEST_SKIP() << why;
  }

  const ProgramResult result = run_quarvel({"../a.qvx"}, (dir.path() / "out").string());

  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at)));
  EXPECT_EQ(dir.read(std::string("out/") + c.output), clean.read(c.output));
  EXPECT_EQ(dir.read("outside/target.txt"), bytes_of("outside, untouched"));
  // Nothing at the dangling link's target, nothing left of the old name.
  EXPECT_EQ(dir.listing(),
            "a.qvx\nout/\nout/after\nout/g.txt\nout/logo.bmp\noutside/\noutside/target.txt\n");
}

INSTANTIATE_TEST_SUITE_P(
    InTheWay, ExistingNameIsReplaced,
    testing::Values(
        InTheWayCase{"SymbolicLinkToAFileOutside", InTheWay::symbolic_link_outside, "g.txt"},
        InTheWayCase{"SymbolicLinkAtAnImagesName", InTheWay::symbolic_link_outside, "logo.bmp"},
        InTheWayCase{"DanglingSymbolicLink", InTheWay::dangling_symbolic_link, "g.txt"},
        InTheWayCase{"HardLinkToAFileOutside", InTheWay::hard_link_outside, "g.txt"},
        InTheWayCase{"HardLinkAtAnImagesName", InTheWay::hard_link_outside, "logo.bmp"},
        InTheWayCase{"SymbolicLinkToADevice", InTheWay::symbolic_link_to_a_device, "g.txt"},
        InTheWayCase{"NamedPipe", InTheWay::pipe, "g.txt"}),
    [](const testing::TestParamInfo<InTheWayCase>& row) { return std::string(row.param.name); });

// A link the user made to a directory is the user's way of placing the tree:
// it stays, and what goes below it lands where it leads.
TEST(ExistingNameIsReplacedTest, SymbolicLinkToADirectoryOnThePathIsFollowed) {
  TempDir dir;
  fs::create_directories(dir.path() / "out");
  fs::create_directories(dir.path() / "elsewhere");
  std::error_code refused;
  fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "out" / "d", refused);
  if (refused) GTEST_SKIP() << "no symbolic links here: " << refused.message();
  dir.write("a.qvx", build_archive({push("d"), file("x.txt", bytes_of("below the link")), pop()}));

  const ProgramResult result = run_quarvel({"../a.qvx"}, (dir.path() / "out").string());

  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "out" / "d"));
  EXPECT_EQ(dir.read("elsewhere/x.txt"), bytes_of("below the link"));
}

// Two runs into one folder at once, caught at the worst moment: the first is
// held half-way through a large file while the second writes that name
// whole, then let go. The second run's file replaced the first one's name, so
// the first run goes on writing a file of its own, which no name leads to any
// more: the file left is wholly the second run's, and both runs succeed.
TEST(ConcurrentRuns, TheLaterRunsFileWinsWhole) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows refuses to remove a file that another program has open";
#else
  constexpr std::uint32_t kLarge = std::uint32_t{128} << 20;
  TempDir input;
  TempDir output;
  write_sparse_archive(input.path() / "a.qvx", {file("g.bin", {})}, 0, kLarge);
  input.write("b.qvx", build_archive({file("g.bin", ByteVector(std::size_t{1} << 20, 'b'))}));
  const std::string first_archive = (input.path() / "a.qvx").string();
  const pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0 ||
        chdir(output.path().c_str()) != 0) {
      _exit(127);
    }
    execl(QUARVEL_BINARY, QUARVEL_BINARY, first_archive.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const fs::path at = output.path() / "g.bin";
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool held_half_way = false;
  int wait_status = 0;
  while (!held_half_way && std::chrono::steady_clock::now() < give_up &&
         waitpid(first, &wait_status, WNOHANG) == 0) {
    std::error_code absent;
    const std::uintmax_t size = fs::file_size(at, absent);
    if (!absent && size > 0 && size < kLarge) {
      kill(first, SIGSTOP);
      waitpid(first, &wait_status, WUNTRACED);
      held_half_way = fs::file_size(at, absent) < kLarge;
    }
  }
  ProgramResult second;
  if (held_half_way) second = run_quarvel({(input.path() / "b.qvx").string()}, output.str());
  kill(first, SIGCONT);
  while (waitpid(first, &wait_status, 0) != first) {
  }
  // A run that finished its file before it was held proves nothing.
  if (!held_half_way) GTEST_SKIP() << "the first run was never caught half-way";

  EXPECT_EQ(second.errors, "");
  EXPECT_EQ(second.status, 0);
  EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) << wait_status;
  EXPECT_EQ(output.listing(), "g.bin\n");
  EXPECT_TRUE(output.read("g.bin") == ByteVector(std::size_t{1} << 20, 'b'));
#endif
}

// Runs quarvel with its address space limited to 128 MiB, as on a machine
// with little memory: the allocations an archive asks for then fail.
ProgramResult run_with_memory_limit(const std::string& archive, const TempDir& output) {
  return run_program("/bin/sh",
                     {"-c", "ulimit -v 131072 && exec \"$0\" \"$@\"", QUARVEL_BINARY, archive},
                     output.str());
}

void append_bytes(const fs::path& file, char byte, std::size_t count) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  const std::string block(std::size_t{1} << 20, byte);
  for (std::size_t done = 0; done < count; done += block.size()) {
    out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), count - done)));
  }
}

class ArchiveDecidedAllocations : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* why = testing_support::address_limit_unavailable()) GTEST_SKIP() << why;
    archive_ = (input_.path() / "a.qvx").string();
  }

  TempDir input_;
  TempDir output_;
  std::string archive_;
};

TEST_F(ArchiveDecidedAllocations, NamesLargerThanMemoryEndTheRunWithAMessage) {
  // One entry whose name runs on, without an end, through 200 MB.
  input_.write("a.qvx", forge_archive(1, 16, {}, {{0, 0, 0}}, {}));
  append_bytes(archive_, 'n', std::size_t{200} << 20);

  const ProgramResult result = run_with_memory_limit(archive_, output_);

  EXPECT_EQ(result.errors, archive_ + ": not enough memory to hold the entry names\n");
  EXPECT_EQ(result.status, testing_support::kExitFailure);
  EXPECT_EQ(output_.listing(), "");
}

TEST_F(ArchiveDecidedAllocations, ImageEntryLargerThanMemoryIsSkipped) {
  // "big" claims 1.5 GiB that the (sparse) file holds, and begins as an
  // image does, so it must be held whole; "after" is one byte.
  constexpr std::uint32_t kBigOffset = 4096;
  constexpr std::uint32_t kBigSize = std::uint32_t{3} << 29;
  input_.write("a.qvx", forge_archive(2, 16, {}, {{0, kBigOffset, kBigSize}, {4, 50, 1}},
                                      bytes_of(std::string_view("big\0after\0x", 11))));
  {
    std::fstream out(archive_, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(kBigOffset);
    out.write("BSS-Graphics", 12);
  }
  fs::resize_file(archive_, std::uint64_t{kBigOffset} + kBigSize);

  const ProgramResult result = run_with_memory_limit(archive_, output_);

  EXPECT_EQ(result.errors, "big: not enough memory to hold the entry, skipped\n");
  EXPECT_EQ(result.status, testing_support::kExitFailure);
  EXPECT_EQ(output_.listing(), "after\n");
  EXPECT_EQ(output_.read("after"), bytes_of("x"));
}

TEST_F(ArchiveDecidedAllocations, RawEntryLargerThanMemoryIsCopiedWhole) {
  // 200 MiB of raw data under a 128 MiB address limit: copied a chunk at a
  // time, every byte in place.
  constexpr std::uint32_t kBigOffset = 4096;
  constexpr std::uint32_t kBigSize = std::uint32_t{200} << 20;
  input_.write("a.qvx", forge_archive(2, 16, {}, {{0, kBigOffset, kBigSize}, {4, 50, 1}},
                                      bytes_of(std::string_view("big\0after\0x", 11))));
  fs::resize_file(archive_, kBigOffset);
  append_bytes(archive_, 'r', kBigSize - 1);
  append_bytes(archive_, 'z', 1);

  const ProgramResult result = run_with_memory_limit(archive_, output_);

  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(output_.listing(), "after\nbig\n");
  const fs::path big = output_.path() / "big";
  ASSERT_EQ(fs::file_size(big), kBigSize);
  std::ifstream in(big, std::ios::binary);
  std::string head(16, '\0');
  in.read(head.data(), 16);
  EXPECT_EQ(head, std::string(16, 'r'));
  in.seekg(kBigSize - 2);
  std::string tail(2, '\0');
  in.read(tail.data(), 2);
  EXPECT_EQ(tail, "rz");
}

TEST_F(ArchiveDecidedAllocations, PixelArrayLargerThanMemoryIsSkipped) {
  // 30000 x 30000 at 4 bytes (3.6 GB), four empty run-length planes.
  input_.write(
      "a.qvx",
      build_archive({file("pic.dat", graphics_record_raw(30000, 30000, 0, 1, ByteVector(16, 0))),
                     file("after", bytes_of("2"))}));

  const ProgramResult result = run_with_memory_limit(archive_, output_);

  EXPECT_EQ(result.errors, "pic.bmp: not enough memory to convert the image, skipped\n");
  EXPECT_EQ(result.status, testing_support::kExitFailure);
  EXPECT_EQ(output_.listing(), "after\n");
}

}  // namespace
}  // namespace quarvel

namespace quarvel {
namespace {

struct RoomCase {
  const char* name;
  std::uint64_t free;
  std::uint64_t each_replaced;  // bytes of the file already at each member's name; 0: none
  bool fits;
};

void PrintTo(const RoomCase& c, std::ostream* out) {
  *out << c.name;
}

class RoomForAnImageSet : public testing::TestWithParam<RoomCase> {};

TEST_P(RoomForAnImageSet, CountsWhatTheReplacedFilesGiveBack) {
  const RoomCase& c = GetParam();
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  // Two members of 512 x 512 at 32 bits: BMP files of 1 MiB and a header.
  const ByteVector member = graphics_record(picture_image(512, 512, 0, 0, 7));
  MemoryFileSystem files;
  ASSERT_TRUE(files.add_file(
      "archive.qvx", build_archive({file("set.dat", composition_record({member, member}))})));
  const char* const names[] = {"set+000.bmp", "set+001.bmp"};
  for (const char* name : names) {
    if (c.each_replaced > 0) {
      ASSERT_TRUE(files.add_file(name, ByteVector(static_cast<std::size_t>(c.each_replaced), 'o')));
    }
  }
  files.set_free_space(c.free * kMiB);

  testing::internal::CaptureStderr();
  const int status = run_extraction(files, "archive.qvx", nullptr, 1);
  const std::string errors = testing::internal::GetCapturedStderr();

  if (c.fits) {
    EXPECT_EQ(status, kStatusSuccess) << errors;
    for (const char* name : names) {
      ASSERT_NE(files.find_file(name), nullptr) << name;
      EXPECT_GT(files.find_file(name)->size(), kMiB) << name;
    }
  } else {
    EXPECT_EQ(errors, "Could not write set+000.bmp (No space left on device)\n");
    EXPECT_EQ(status, kStatusFailure);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoomForAnImageSet,
    testing::Values(RoomCase{"NothingToReplace", 1, 0, false},
                    // 2 MiB of new files over 3 MiB of old ones, 1 MiB free.
                    RoomCase{"ReplacedFilesLargerThanTheNewOnes", 1, 3 << 19, true},
                    RoomCase{"ReplacedFilesGiveBackTooLittle", 1, 1 << 18, false},
                    RoomCase{"RoomWithoutReplacing", 3, 0, true}),
    [](const testing::TestParamInfo<RoomCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace quarvel
