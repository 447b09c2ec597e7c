// Whole extraction runs in-process: what the machine's faults do to a run
// (a failing read, an archive that shrinks or vanishes under the reader, a
// full disk, an output that cannot be created), and what a run costs, told
// by the requests it makes of the file system.
#include "extract/extraction_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/run_status.h"
#include "host/host.h"
#include "report/progress_meter.h"
#include "tests/support_lib/run_program.h"
#include "tests/support_lib/sanitizer_build.h"
#include "tests/support_lib/temp_dir.h"
#include "tools/testkit/archive_builder.h"
#include "tools/testkit/byte_writer.h"
#include "tools/testkit/engine_image_builder.h"
#include "tools/testkit/locked_file_system.h"
#include "tools/testkit/memory_file_system.h"

namespace quarvel {
namespace {

using namespace testkit;
using testing_support::TempDir;

struct RunResult {
  int status = 0;
  std::string errors;
};

RunResult extract(FileSystem& files, const std::string& archive = "archive.qvx",
                  std::size_t threads = 1) {
  testing::internal::CaptureStderr();
  RunResult run;
  run.status = run_extraction(files, archive, nullptr, threads);
  run.errors = testing::internal::GetCapturedStderr();
  return run;
}

// Three files; the data of each is read with one read, after the header,
// table and name block (reads 0 to 2).
ByteVector three_files() {
  return build_archive({file("first", bytes_of("1111")), file("second", bytes_of("2222")),
                        file("third", bytes_of("3333"))});
}

// A file, then a 24-bit image of 4 x 4 pixels (a 102-byte BMP file), then
// another file.
ByteVector file_image_file() {
  GraphicsImage image;
  image.width = 4;
  image.height = 4;
  image.pixel_type = 1;
  image.pixels = picture_pixels(4, 4, 1, 3);
  return build_archive({file("first", bytes_of("1111")), file("logo.dat", graphics_record(image)),
                        file("third", bytes_of("3333"))});
}

// A file, then a raw file of three copy chunks (and a bit) two new
// directories down, then another file. The large file's chunks are reads 4
// to 7.
ByteVector file_large_file() {
  return build_archive({file("first", bytes_of("1111")), push("big"), push("deep"),
                        file("large", ByteVector((std::size_t{3} << 18) + 5, 'L')), pop(), pop(),
                        file("third", bytes_of("3333"))});
}

// "first" and a megabyte, "second" of a megabyte, then "first" again: each
// megabyte closes a batch, so that the pipeline could start the last entry
// while the second is still at work.
ByteVector first_second_first() {
  const ByteVector megabyte(std::size_t{1} << 20, 'm');
  return build_archive({file("first", bytes_of("1111")), file("pad", megabyte),
                        file("second", megabyte), file("first", bytes_of("9999"))});
}

// A file, then an image set whose one member declares 1 MiB of pixels that
// its data cannot fill, then another file.
ByteVector file_large_image_set_file() {
  const ByteVector member = graphics_record_raw(1024, 512, 0, 1, {0x10, 0, 0, 0, 1, 2, 3});
  return build_archive({file("first", bytes_of("1111")),
                        file("set.dat", composition_record({member})),
                        file("third", bytes_of("3333"))});
}

// A file, then an entry that names a directory, then one decided into the
// directories made for it: all three handed over in one batch.
ByteVector file_directory_name_nested_file() {
  return build_archive({file("first", bytes_of("1111")), file("a/b/", bytes_of("2222")),
                        file("a/b/c/d", bytes_of("3333"))});
}

struct FaultCase {
  const char* name;
  std::function<void(MemoryFileSystem&)> install;
  std::string errors;
  std::string listing;  // "first" must be intact whenever it is listed
  ByteVector (*archive)() = three_files;
  // The fault strikes a path rather than the n-th call, so the pipeline
  // meets it at the same entry.
  bool by_path = false;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
  *out << c.name;
}

class MachineFault : public testing::TestWithParam<FaultCase> {};

TEST_P(MachineFault, StopsTheRunKeepingEarlierOutput) {
  const FaultCase& c = GetParam();
  MemoryFileSystem files;
  ASSERT_TRUE(files.add_file("archive.qvx", c.archive()));
  c.install(files);

  RunResult run = extract(files);

  EXPECT_EQ(run.status, kStatusFailure);
  EXPECT_EQ(run.errors, testing_support::as_shown(c.errors));
  EXPECT_EQ(files.listing(), c.listing);
  if (const auto* first = files.find_file("first")) {
    EXPECT_EQ(*first, bytes_of("1111"));
  }
  EXPECT_EQ(files.open_handle_count(), 0u);
}

class PipelineFault : public testing::TestWithParam<FaultCase> {};

TEST_P(PipelineFault, StopsWhereTheSequentialRunStops) {
  const FaultCase& c = GetParam();
  MemoryFileSystem files;
  ASSERT_TRUE(files.add_file("archive.qvx", c.archive()));
  c.install(files);
  LockedFileSystem locked(files);

  RunResult run = extract(locked, "archive.qvx", 4);

  // The sequential run's messages and status; every entry before the
  // stopping one complete, and a later one absent or complete.
  EXPECT_EQ(run.status, kStatusFailure);
  EXPECT_EQ(run.errors, testing_support::as_shown(c.errors));
  EXPECT_EQ(files.listing(), c.listing);
  if (const auto* first = files.find_file("first")) {
    EXPECT_EQ(*first, bytes_of("1111"));
  }
  if (const auto* third = files.find_file("third")) {
    EXPECT_EQ(*third, bytes_of("3333"));
  }
  EXPECT_EQ(files.open_handle_count(), 0u);
}

std::vector<FaultCase> fault_cases() {
  return {FaultCase{"ReadFails",
                    [](MemoryFileSystem& files) {
                      files.set_read_hook([](const std::string&, std::uint64_t earlier) {
                        return earlier == 4 ? EIO : 0;
                      });
                    },
                    "Could not read archive.qvx (Input/output error)\n", "archive.qvx\nfirst\n"},
          FaultCase{"ArchiveShrinks",
                    [](MemoryFileSystem& files) {
                      files.set_read_hook([&files](const std::string& path, std::uint64_t earlier) {
                        if (earlier == 4) files.resize_file(path, 22);
                        return 0;
                      });
                    },
                    "Could not read archive.qvx (the file ended early; did it change during "
                    "extraction?)\n",
                    "archive.qvx\nfirst\n"},
          FaultCase{"DiskFills", [](MemoryFileSystem& files) { files.set_free_space(6); },
                    "Could not write second (No space left on device)\n", "archive.qvx\nfirst\n"},
          FaultCase{"OutputCannotBeCreated",
                    [](MemoryFileSystem& files) {
                      files.set_create_hook([](const std::string& path, std::uint64_t) {
                        return path == "second" ? EACCES : 0;
                      });
                    },
                    "Could not open second (Permission denied)\n", "archive.qvx\nfirst\n",
                    three_files, true},
          FaultCase{"DiskFillsUnderABmpFile",
                    [](MemoryFileSystem& files) { files.set_free_space(4 + 80); },
                    "Could not write logo.bmp (No space left on device)\n", "archive.qvx\nfirst\n",
                    file_image_file},
          // Measured against the free space before a byte of it is written:
          // every mode stops here, though the member would not have converted.
          FaultCase{"ImageSetLargerThanTheFreeSpace",
                    [](MemoryFileSystem& files) { files.set_free_space(6); },
                    "Could not write set+000.bmp (No space left on device)\n",
                    "archive.qvx\nfirst\n", file_large_image_set_file, true},
          // The entry that stops the run leaves none of its directories,
          // though a later entry had been decided into them.
          FaultCase{"EntryNamingADirectoryUnderLaterEntries", [](MemoryFileSystem&) {},
                    "Could not open a/b/ (Is a directory)\n", "archive.qvx\nfirst\n",
                    file_directory_name_nested_file, true},
          FaultCase{"BmpFileCannotBeCreated",
                    [](MemoryFileSystem& files) { files.add_directory("logo.bmp"); },
                    "Could not open logo.bmp (Is a directory)\n", "archive.qvx\nfirst\nlogo.bmp/\n",
                    file_image_file, true},
          // The entry after the stopping one would replace an earlier output
          // and fails too: the earlier output stays as the one-thread run
          // leaves it.
          FaultCase{"LaterEntryReplacingAnEarlierOutputFailsToo",
                    [](MemoryFileSystem& files) {
                      files.set_create_hook([&files](const std::string& path, std::uint64_t) {
                        // "first" may be made once; the second time it exists.
                        if (path == "first" && files.find_file("first") != nullptr) return EACCES;
                        return path == "second" ? EACCES : 0;
                      });
                    },
                    "Could not open second (Permission denied)\n", "archive.qvx\nfirst\npad\n",
                    first_second_first, true},
          // A copy that fails part-way leaves what a whole read failing first
          // would have left: nothing of the entry, its new directories
          // included.
          FaultCase{"ReadFailsPartWayThroughALargeFile",
                    [](MemoryFileSystem& files) {
                      files.set_read_hook([](const std::string&, std::uint64_t earlier) {
                        return earlier == 6 ? EIO : 0;
                      });
                    },
                    "Could not read archive.qvx (Input/output error)\n", "archive.qvx\nfirst\n",
                    file_large_file},
          FaultCase{"ArchiveShrinksPartWayThroughALargeFile",
                    [](MemoryFileSystem& files) {
                      files.set_read_hook([&files](const std::string& path, std::uint64_t earlier) {
                        if (earlier == 5) files.resize_file(path, 20 + (std::uint64_t{1} << 19));
                        return 0;
                      });
                    },
                    "Could not read archive.qvx (the file ended early; did it change during "
                    "extraction?)\n",
                    "archive.qvx\nfirst\n", file_large_file},
          // A full disk part-way through a copy leaves nothing of the entry
          // either, as it leaves nothing of a file written whole.
          FaultCase{"DiskFillsPartWayThroughALargeFile",
                    [](MemoryFileSystem& files) { files.set_free_space(4 + (1u << 19) + 7); },
                    "Could not write big/deep/large (No space left on device)\n",
                    "archive.qvx\nfirst\n", file_large_file}};
}

// The faults that strike a path rather than the n-th call: the pipeline meets
// them at the same entry.
std::vector<FaultCase> faults_by_path() {
  std::vector<FaultCase> cases = fault_cases();
  std::erase_if(cases, [](const FaultCase& c) { return !c.by_path; });
  return cases;
}

std::string fault_name(const testing::TestParamInfo<FaultCase>& row) {
  return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(Faults, MachineFault, testing::ValuesIn(fault_cases()), fault_name);
INSTANTIATE_TEST_SUITE_P(FaultsByPath, PipelineFault, testing::ValuesIn(faults_by_path()),
                         fault_name);

// The real file system below a temporary directory, with something done to
// the archive after a given number of reads.
class RootedFileSystem final : public FileSystem {
 public:
  RootedFileSystem(std::string root, std::uint64_t after_reads, std::function<void()> then)
      : root_(std::move(root)), after_reads_(after_reads), then_(std::move(then)) {}

  HostResult<FileHandle> open_for_reading(const std::string& path) override {
    return host_.open_for_reading(rooted(path));
  }
  HostResult<FileHandle> open_for_writing(const std::string& path, FileMode mode) override {
    return host_.open_for_writing(rooted(path), mode);
  }
  HostResult<FileHandle> create_new(const std::string& path, FileMode mode) override {
    return host_.create_new(rooted(path), mode);
  }
  HostResult<FileStatus> status(FileHandle file) override { return host_.status(file); }
  int truncate(FileHandle file) override { return host_.truncate(file); }
  HostResult<std::size_t> read_at(FileHandle file, std::uint64_t position,
                                  std::span<std::uint8_t> out) override {
    if (reads_++ == after_reads_) then_();
    return host_.read_at(file, position, out);
  }
  HostResult<std::size_t> write_all(FileHandle file, std::span<const std::uint8_t> data) override {
    return host_.write_all(file, data);
  }
  int close(FileHandle file) override { return host_.close(file); }
  int make_directory(const std::string& path, FileMode mode) override {
    return host_.make_directory(rooted(path), mode);
  }
  int remove(const std::string& path) override { return host_.remove(rooted(path)); }
  int remove_name(const std::string& path) override { return host_.remove_name(rooted(path)); }

 private:
  std::string rooted(const std::string& path) const { return root_ + "/" + path; }

  FileSystem& host_ = host::file_system();
  std::string root_;
  std::uint64_t reads_ = 0;
  std::uint64_t after_reads_;
  std::function<void()> then_;
};

TEST(ExtractionDriverTest, ArchiveCutShortOnDiskStopsTheRunWithoutGarbage) {
  TempDir temp;
  temp.write("archive.qvx", three_files());
  const auto archive = temp.path() / "archive.qvx";
  // After the first file's data: the second's now lie past the end.
  RootedFileSystem files(temp.str(), 4, [&] { std::filesystem::resize_file(archive, 22); });

  RunResult run = extract(files);

  EXPECT_EQ(run.status, kStatusFailure);
  EXPECT_EQ(run.errors,
            testing_support::as_shown(
                "Could not read archive.qvx (the file ended early; did it change during "
                "extraction?)\n"));
  EXPECT_EQ(temp.listing(), "archive.qvx\nfirst\n");
  EXPECT_EQ(temp.read("first"), bytes_of("1111"));
}

TEST(ExtractionDriverTest, ArchiveRemovedFromItsDirectoryIsStillReadWhole) {
  // A POSIX host keeps an open file readable after its name is gone, so the
  // run goes on with the archive it opened.
#if defined(_WIN32)
  GTEST_SKIP() << "Windows refuses to remove a file that a program has open";
#endif
  TempDir temp;
  temp.write("archive.qvx", three_files());
  const auto archive = temp.path() / "archive.qvx";
  RootedFileSystem files(temp.str(), 4, [&] { std::filesystem::remove(archive); });

  RunResult run = extract(files);

  EXPECT_EQ(run.status, kStatusSuccess) << run.errors;
  EXPECT_EQ(temp.listing(), "first\nsecond\nthird\n");
  EXPECT_EQ(temp.read("third"), bytes_of("3333"));
}

// Resource bounds: each directory is asked for once, whatever the depth, the
// number of entries or the spelling of the separators.

TEST(ExtractionDriverTest, DeepTableAsksForEachDirectoryOnce) {
  // 2,000 levels, then files at every depth on the way back up, to 65,535
  // entries: the first file makes every level, all later ones are in
  // directories already made.
  std::vector<ArchiveItem> items;
  for (int level = 0; level < 2000; ++level) items.push_back(push("d"));
  while (items.size() + 2 <= 0xFFFF) {
    items.push_back(file("f", bytes_of("x")));
    items.push_back(pop());
  }
  MemoryFileSystem files;
  ASSERT_TRUE(files.add_file("archive.qvx", build_archive(items)));

  RunResult run = extract(files);

  EXPECT_EQ(run.status, kStatusSuccess) << run.errors;
  EXPECT_EQ(files.counters().make_directory_calls, 2000u);
  std::string deepest;
  for (int level = 0; level < 2000; ++level) deepest += "d/";
  EXPECT_NE(files.find_file(deepest + "f"), nullptr);
  EXPECT_NE(files.find_file("f"), nullptr);
}

TEST(ExtractionDriverTest, RepeatedSeparatorsAndDotsAskForNoFurtherDirectory) {
  const std::string slashes(2000, '/');
  std::string dots;
  for (int i = 0; i < 1000; ++i) dots += "./";
  MemoryFileSystem files;
  ASSERT_TRUE(files.add_file(
      "archive.qvx", build_archive({file("a" + slashes + "x", bytes_of("x")),
                                    file("a\\" + dots + "y", bytes_of("y")), push("b" + slashes),
                                    file("z", bytes_of("z"))})));

  RunResult run = extract(files);

  EXPECT_EQ(run.status, kStatusSuccess) << run.errors;
  EXPECT_EQ(files.listing(), "a/\na/x\na/y\narchive.qvx\nb/\nb/z\n");
  EXPECT_EQ(files.counters().make_directory_calls, 2u);
}

TEST(ExtractionDriverTest, EntriesSharingOneUnterminatedNameAreEachSkipped) {
  // 65,535 entries whose names all start inside one megabyte that holds no
  // NUL: one scan of the block finds that none of them ends.
  const ByteVector names(1 << 20, 'n');
  std::vector<RawEntry> entries(0xFFFF);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].name_offset = static_cast<std::uint32_t>(entries.size() - 1 - i);
  }
  MemoryFileSystem files;
  ASSERT_TRUE(files.add_file("archive.qvx", forge_archive(0xFFFF, 16, {}, entries, names)));

  RunResult run = extract(files);

  EXPECT_EQ(run.status, kStatusFailure);
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 0xFFFF);
  EXPECT_TRUE(run.errors.ends_with(
      "archive.qvx: entry 65534: name has no end inside the name block, skipped\n"));
  EXPECT_EQ(files.listing(), "archive.qvx\n");
  // The header, the table and the names: each read once.
  EXPECT_EQ(files.counters().bytes_read, 16 + 12 * 0xFFFF + names.size());
}

TEST(ExtractionDriverTest, RecordsDescribingHugeImagesCostOnlyTheirOwnBytes) {
  // 32767 x 32767 pixels of 4 bytes is just under the 4 GiB a BMP file may
  // hold. Stored pixels that are not there are declined before anything is
  // allocated; run-length planes that break at once are declined after the
  // pixel array was made, whose pages are touched only where planes reach.
  // The run must not clear 4 GiB for either of them: the peak memory of
  // the binary shows it.
  if (sizeof(void*) < 8) GTEST_SKIP() << "a 32-bit process has no room for such a pixel array";
  const ByteVector stored = graphics_record_raw(32767, 32767, 0, 0, ByteVector(64, 7));
  const ByteVector broken_planes =
      graphics_record_raw(32767, 32767, 0, 1, {0x10, 0, 0, 0, 1, 2, 3});
  ByteWriter before_table;
  before_table.bytes(stored).bytes(broken_planes);
  std::vector<RawEntry> entries;
  const auto stored_size = static_cast<std::uint32_t>(stored.size());
  const auto broken_size = static_cast<std::uint32_t>(broken_planes.size());
  entries.push_back({0, 16, stored_size});
  entries.push_back({2, 16 + stored_size, broken_size});
  const ByteVector archive =
      forge_archive(static_cast<std::uint16_t>(entries.size()),
                    static_cast<std::uint32_t>(16 + before_table.size()), before_table.data(),
                    entries, bytes_of(std::string_view("s\0b\0", 4)));
  MemoryFileSystem files;
  ASSERT_TRUE(files.add_file("archive.qvx", archive));

  RunResult run = extract(files);

  EXPECT_EQ(run.status, kStatusSuccess) << run.errors;
  // Neither record is an image that converts, so both are written raw.
  EXPECT_EQ(*files.find_file("s"), stored);
  EXPECT_EQ(*files.find_file("b"), broken_planes);

  // Under AddressSanitizer every free of such a buffer writes 512 MiB of
  // shadow, which is resident memory too.
  if (testing_support::kAddressSanitizerBuild || testing_support::kThreadSanitizerBuild) return;
  TempDir input;
  TempDir output;
  input.write("archive.qvx", archive);
  const testing_support::ProgramResult binary =
      testing_support::run_quarvel({(input.path() / "archive.qvx").string()}, output.str());
  EXPECT_EQ(binary.status, 0) << binary.errors;
  EXPECT_LT(testing_support::peak_above_start_kib(binary, QUARVEL_BINARY), 64 * 1024);
}

// A terminal whose clock moves two seconds at every reading: the meter draws
// its line at every reading.
struct TwoSecondsPerReading final : StatusTerminal {
  std::uint64_t now_nanoseconds() override { return now += 2'000'000'000; }
  std::size_t columns() override { return 80; }
  void write(std::string_view text) override { shown += text; }
  std::uint64_t now = 0;
  std::string shown;
};

// The driver tells the progress line what it wrote: file entries, not the
// markers among them, and a converted image with its BMP file, not its
// stored record.
TEST(ExtractionProgress, CountsFileEntriesAndBytesWritten) {
  TwoSecondsPerReading terminal;
  GraphicsImage image;
  image.width = 4;
  image.height = 4;
  image.pixel_type = 1;
  image.pixels = picture_pixels(4, 4, 1, 3);
  // A marker, 15 files of 4 bytes, then the image as the sixteenth file: the
  // meter reads its clock after every sixteenth file.
  std::vector<ArchiveItem> items{push("d")};
  for (int i = 0; i < 15; ++i) items.push_back(file("f" + std::to_string(i), bytes_of("1234")));
  items.push_back(file("logo.dat", graphics_record(image)));
  MemoryFileSystem files;
  ASSERT_TRUE(files.add_file("archive.qvx", build_archive(items)));
  {
    ProgressMeter meter(terminal);
    EXPECT_EQ(run_extraction(files, "archive.qvx", &meter), kStatusSuccess);
  }
  // 15 x 4 bytes and a 102-byte BMP file.
  EXPECT_EQ(terminal.shown.substr(0, 33),
            "\r16/16 entries, 162 B, 81 B/s, " + testing_support::as_shown("d/"));
}

// An image set whose second member finds no descriptor on a worker is done
// again alone after the earlier entries, its first member written anew: the
// line counts the bytes of each file once, as they stand in the tree.
TEST(ExtractionProgress, EntryDoneAgainCountsItsBytesOnce) {
  GraphicsImage image;
  image.width = 4;
  image.height = 4;
  image.pixel_type = 1;
  image.pixels = picture_pixels(4, 4, 1, 3);
  const ByteVector member = graphics_record(image);
  // The set, then 15 files: the meter reads its clock at the sixteenth.
  std::vector<ArchiveItem> items{file("set.dat", composition_record({member, member}))};
  for (int i = 0; i < 15; ++i) items.push_back(file("f" + std::to_string(i), bytes_of("1234")));
  MemoryFileSystem files;
  ASSERT_TRUE(files.add_file("archive.qvx", build_archive(items)));
  // The first attempt at the second member (the check that the name is
  // free and the open, both told the same count) is refused.
  std::optional<std::uint64_t> refused_at;
  files.set_create_hook([&](const std::string& path, std::uint64_t earlier) {
    if (path != "set+001.bmp") return 0;
    if (!refused_at) refused_at = earlier;
    return earlier == *refused_at ? EMFILE : 0;
  });
  LockedFileSystem locked(files);
  TwoSecondsPerReading terminal;
  {
    ProgressMeter meter(terminal);
    testing::internal::CaptureStderr();
    const int status = run_extraction(locked, "archive.qvx", &meter, 2);
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_EQ(status, kStatusSuccess) << errors;
  }
  ASSERT_TRUE(refused_at.has_value());
  std::uint64_t tree_bytes = 0;
  for (const auto& [path, bytes] : files.tree()) {
    if (path != "archive.qvx") tree_bytes += bytes.size();
  }
  const std::string counts = "\r16/16 entries, " + std::to_string(tree_bytes) + " B, ";
  EXPECT_EQ(terminal.shown.substr(0, counts.size()), counts) << terminal.shown;
}

}  // namespace
}  // namespace quarvel
