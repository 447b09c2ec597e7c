// The pipeline on the real host layer and the real file system, run as a
// user runs the program: thousands of small entries on eight workers, every
// byte compared, and the same archive on one thread for the tree and the
// messages a sequential run gives. The archive is full of names that a host
// ignoring case takes for one (ASCII and not), of duplicates, and of entries
// close enough in the table to be in flight together.
#include "extract/extraction_pipeline.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "extract/extraction_driver.h"
#include "output/output_placement.h"
#include "output/output_policy.h"
#include "report/messages.h"
#include "tests/support_lib/run_program.h"
#include "tests/support_lib/temp_dir.h"
#include "tools/testkit/archive_builder.h"
#include "tools/testkit/engine_image_builder.h"
#include "tools/testkit/locked_file_system.h"
#include "tools/testkit/memory_file_system.h"

namespace quarvel {
namespace {

using testing_support::ProgramResult;
using testing_support::TempDir;
using namespace testkit;

// Sets QUARVEL_THREADS for the programs started while it lives.
class ThreadSetting {
 public:
  explicit ThreadSetting(const char* value) {
    if (const char* old = std::getenv("QUARVEL_THREADS")) old_ = old;
    set(value);
  }
  ~ThreadSetting() { set(old_ ? old_->c_str() : ""); }
  ThreadSetting(const ThreadSetting&) = delete;
  ThreadSetting& operator=(const ThreadSetting&) = delete;

 private:
  static void set(const char* value) {
#if defined(_WIN32)
    _putenv_s("QUARVEL_THREADS", value);
#else
    setenv("QUARVEL_THREADS", value, 1);
#endif
  }
  std::optional<std::string> old_;
};

// Bytes that tell every entry from every other, of a length from 0 to 700.
ByteVector entry_bytes(std::size_t index) {
  ByteVector bytes(index * 37 % 701);
  std::uint32_t state = static_cast<std::uint32_t>(index) * 2654435761u + 1;
  for (std::uint8_t& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  // Its number first, so that no two entries of four bytes or more agree.
  for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(index >> (8 * i));
  }
  return bytes;
}

// Pairs of names that differ only in case, in Shift-JIS: full-width Latin,
// Greek, Cyrillic, and (not CP932, so Latin-1 on Windows) a Latin letter with
// an accent; ASCII ones apart.
struct CasePair {
  std::string first;
  std::string second;
};
const std::vector<CasePair>& case_pairs() {
  static const std::vector<CasePair> pairs = {
      {"\x82\x81.txt", "\x82\x60.txt"},          // ａ, Ａ
      {"\x82\x9a\x82\x99", "\x82\x79\x82\x78"},  // ｚｙ, ＺＹ
      {"\x83\xbf.txt", "\x83\x9f.txt"},          // α, Α
      {"\x83\xd6\x83\xce", "\x83\xb6\x83\xae"},  // ωπ, ΩΠ
      {"\x84\x70.txt", "\x84\x40.txt"},          // а, А
      {"\x84\x91\x84\x81", "\x84\x60\x84\x50"},  // яп, ЯП
      {"\x80\xe0.bin", "\x80\xc0.bin"},          // not CP932: à, À on Windows
  };
  return pairs;
}
const std::vector<CasePair>& ascii_case_pairs() {
  static const std::vector<CasePair> pairs = {
      {"readme.txt", "README.TXT"}, {"Pic.dat", "pIC.dat"}, {"x", "X"}};
  return pairs;
}

struct Entry {
  std::string path;  // directory levels and name, as the archive's bytes
  ByteVector data;
};

constexpr std::size_t kDirectories = 24;
constexpr std::size_t kFillers = 32 - 7;  // so that a directory's pairs end and begin a batch
constexpr std::size_t kDirectoryEntries = 2 * (kFillers + 7);

// Several thousand small files. Each directory holds fillers, the first name
// of every pair, the second, and fillers again: the first names end a batch
// of work and the second ones begin the next, which another worker takes at
// once. Then pairs of ASCII names, a directory named again in another case,
// and many files with exact duplicates among them.
std::vector<Entry> differential_entries() {
  std::vector<Entry> entries;
  const auto add = [&](std::string path) {
    entries.push_back({std::move(path), entry_bytes(entries.size())});
  };
  for (std::size_t directory = 0; directory < kDirectories; ++directory) {
    const std::string level = "d" + std::to_string(directory) + "\\";
    for (std::size_t i = 0; i < kFillers; ++i) add(level + "f" + std::to_string(i) + ".bin");
    for (const CasePair& pair : case_pairs()) add(level + pair.first);
    for (const CasePair& pair : case_pairs()) add(level + pair.second);
    for (std::size_t i = kFillers; i < 2 * kFillers; ++i) {
      add(level + "f" + std::to_string(i) + ".bin");
    }
  }
  for (const CasePair& pair : ascii_case_pairs()) add("ascii\\" + pair.first);
  for (const CasePair& pair : ascii_case_pairs()) add("ascii\\" + pair.second);
  for (std::size_t directory = 0; directory < kDirectories; ++directory) {
    add("D" + std::to_string(directory) + "\\upper.txt");
  }
  for (std::size_t i = 0; i < 1200; ++i) add("many\\n" + std::to_string(i % 1000) + ".bin");
  return entries;
}

ByteVector archive_of(const std::vector<Entry>& entries) {
  std::vector<ArchiveItem> items;
  for (const Entry& entry : entries) items.push_back(file(entry.path, entry.data));
  // Skip lines, in table order with the rest.
  items.push_back(file("..\\outside.txt", bytes_of("x")));
  items.push_back(file(std::string(300, 'n'), bytes_of("y")));
  items.push_back(file("last.txt", bytes_of("z")));
  return build_archive(items);
}

struct Extraction {
  ProgramResult result;
  std::map<std::string, ByteVector> tree;
};

class PipelineOnTheRealFileSystem : public testing::Test {
 protected:
  // The runs set their own thread counts, so the pass of the whole suite
  // with QUARVEL_THREADS=1 would only repeat them.
  void SetUp() override {
    if (const char* setting = std::getenv("QUARVEL_THREADS");
        setting && std::string_view(setting) == "1") {
      GTEST_SKIP() << "sets its own thread counts; the suite's other pass covers it";
    }
  }
  static void TearDownTestSuite() { runs().clear(); }

  // The archive extracted with `threads` threads, once per test program.
  static const Extraction& extracted(const char* threads) {
    const auto found = runs().find(threads);
    if (found != runs().end()) return found->second;
    // One archive for every run, so that the messages name it alike.
    static const TempDir input;
    if (!std::filesystem::exists(input.path() / "a.qvx")) {
      input.write("a.qvx", archive_of(differential_entries()));
    }
    const ThreadSetting setting(threads);
    TempDir output;
    Extraction& run = runs()[threads];
    run.result = testing_support::run_quarvel({input.str() + "/a.qvx"}, output.str());
    run.tree = output.tree();
    return run;
  }

 private:
  static std::map<std::string, Extraction>& runs() {
    static std::map<std::string, Extraction> by_threads;
    return by_threads;
  }
};

// Without the pipeline's help the entries of eight workers meet only at the
// host layer: each read must be its own, whatever the others do.
TEST_F(PipelineOnTheRealFileSystem, EightWorkersGiveEveryFileItsOwnBytes) {
  const Extraction& eight = extracted("8");
  EXPECT_EQ(eight.result.status, testing_support::kExitFailure) << eight.result.errors;
  const std::size_t many = differential_entries().size() - 1200;
  std::size_t compared = 0;
  for (std::size_t i = 0; i < 1000; ++i) {
    // The last of the entries named so: the second 1000 only reach 199.
    const std::size_t index = many + (i < 200 ? 1000 + i : i);
    const auto found = eight.tree.find("many/n" + std::to_string(i) + ".bin");
    ASSERT_NE(found, eight.tree.end()) << i;
    EXPECT_EQ(found->second, entry_bytes(index)) << found->first;
    ++compared;
  }
  for (std::size_t directory = 0; directory < kDirectories; ++directory) {
    for (std::size_t i = 0; i < 2 * kFillers; ++i) {
      const std::string name = "d" + std::to_string(directory) + "/f" + std::to_string(i) + ".bin";
      const std::size_t index =
          directory * kDirectoryEntries + (i < kFillers ? i : i + 2 * case_pairs().size());
      const auto found = eight.tree.find(name);
      ASSERT_NE(found, eight.tree.end()) << name;
      EXPECT_EQ(found->second, entry_bytes(index)) << name;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 1000 + kDirectories * 2 * kFillers);
}

TEST_F(PipelineOnTheRealFileSystem, OneAndEightThreadsGiveTheSameTreeMessagesAndStatus) {
  const Extraction& one = extracted("1");
  const Extraction& eight = extracted("8");
  EXPECT_EQ(eight.result.errors, one.result.errors);
  EXPECT_EQ(eight.result.status, one.result.status);
  ASSERT_EQ(eight.tree.size(), one.tree.size());
  for (const auto& [path, bytes] : one.tree) {
    const auto found = eight.tree.find(path);
    if (found == eight.tree.end()) {
      ADD_FAILURE() << path << " is missing with eight threads";
    } else {
      EXPECT_EQ(found->second, bytes) << path;
    }
  }
}

// Archives shaped to make the workers take batches out of table order (many
// directories side by side, directories visited again, one huge directory,
// outputs that replace earlier ones, a file standing where a later entry
// needs a directory), in memory, on 2, 4 and 8 threads against one.

ByteVector small_image(std::size_t seed) {
  GraphicsImage image;
  image.width = 8;
  image.height = 8;
  image.pixel_type = 1;
  image.pixels = picture_pixels(8, 8, 1, static_cast<std::uint32_t>(seed));
  return graphics_record(image);
}

ByteVector numbered_bytes(std::size_t number) {
  return bytes_of("entry " + std::to_string(number));
}

void add_files(std::vector<ArchiveItem>& items, const std::string& prefix, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    items.push_back(file(prefix + std::to_string(i), numbered_bytes(items.size())));
  }
}

// Six directories of 40 files and a few images, then each visited again:
// files replaced, and "pic.gra" replacing the BMP file "pic.dat" made.
ByteVector directories_visited_again() {
  std::vector<ArchiveItem> items;
  for (std::size_t round = 0; round < 2; ++round) {
    for (std::size_t d = 0; d < 6; ++d) {
      items.push_back(push("dir" + std::to_string(d)));
      add_files(items, round == 0 ? "f" : "f1", round == 0 ? 40 : 12);
      items.push_back(file(round == 0 ? "pic.dat" : "pic.gra", small_image(round * 6 + d)));
      items.push_back(pop());
    }
  }
  return build_archive(items);
}

// One directory of 600 files and images, between two small ones.
ByteVector one_huge_directory() {
  std::vector<ArchiveItem> items;
  items.push_back(push("before"));
  add_files(items, "b", 3);
  items.push_back(pop());
  items.push_back(push("huge"));
  for (std::size_t i = 0; i < 600; ++i) {
    if (i % 50 == 0) {
      items.push_back(file("img" + std::to_string(i) + ".dat", small_image(i)));
    } else {
      items.push_back(file("n" + std::to_string(i), numbered_bytes(i)));
    }
  }
  items.push_back(pop());
  add_files(items, "top", 3);
  return build_archive(items);
}

// Directories of one or two entries each (batches of several directories),
// and a file "x/y" written long before "x/y/z" needs it as a directory.
ByteVector small_directories_and_a_file_in_the_way() {
  std::vector<ArchiveItem> items;
  items.push_back(push("x"));
  items.push_back(file("y", numbered_bytes(0)));
  items.push_back(pop());
  for (std::size_t d = 0; d < 80; ++d) {
    items.push_back(push("s" + std::to_string(d)));
    add_files(items, "g", 1 + d % 2);
    items.push_back(pop());
  }
  items.push_back(push("x"));
  items.push_back(push("y"));
  items.push_back(file("z", numbered_bytes(1)));
  items.push_back(pop());
  items.push_back(pop());
  add_files(items, "after", 20);
  return build_archive(items);
}

// A file "y" and, right after it, an entry whose path reaches "y" through
// "." and empty components: "y" must be written first, as on one thread, so
// the directory is refused and the later entry's open fails.
ByteVector a_file_in_the_way_by_another_spelling() {
  std::vector<ArchiveItem> items;
  add_files(items, "before", 30);
  items.push_back(file("y", numbered_bytes(items.size())));
  items.push_back(file(".//./y/z", numbered_bytes(items.size())));
  add_files(items, "after", 5);
  return build_archive(items);
}

struct Outcome {
  int status = 0;
  std::string errors;
  std::map<std::string, ByteVector> tree;
};

Outcome extract_in_memory(const ByteVector& archive, std::size_t threads) {
  MemoryFileSystem files;
  EXPECT_TRUE(files.add_file("archive.qvx", archive));
  LockedFileSystem locked(files);
  testing::internal::CaptureStderr();
  Outcome outcome;
  outcome.status = run_extraction(locked, "archive.qvx", nullptr, threads);
  outcome.errors = testing::internal::GetCapturedStderr();
  outcome.tree = files.tree();
  return outcome;
}

struct ShapeCase {
  const char* name;
  ByteVector (*archive)();
};

class PipelineSchedule : public testing::TestWithParam<ShapeCase> {};

TEST_P(PipelineSchedule, GivesTheOneThreadResult) {
  const ByteVector archive = GetParam().archive();
  const Outcome alone = extract_in_memory(archive, 1);
  ASSERT_GT(alone.tree.size(), 20u);
  for (const std::size_t threads : {2u, 4u, 8u}) {
    for (int repeat = 0; repeat < 3; ++repeat) {
      const Outcome run = extract_in_memory(archive, threads);
      EXPECT_EQ(run.status, alone.status) << threads << " threads";
      EXPECT_EQ(run.errors, alone.errors) << threads << " threads";
      EXPECT_TRUE(run.tree == alone.tree) << threads << " threads";
    }
  }
}

std::string shape_name(const testing::TestParamInfo<ShapeCase>& row) {
  return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, PipelineSchedule,
                         testing::Values(ShapeCase{"DirectoriesVisitedAgain",
                                                   directories_visited_again},
                                         ShapeCase{"OneHugeDirectory", one_huge_directory},
                                         ShapeCase{"SmallDirectoriesAndAFileInTheWay",
                                                   small_directories_and_a_file_in_the_way},
                                         ShapeCase{"AFileInTheWayByAnotherSpelling",
                                                   a_file_in_the_way_by_another_spelling}),
                         shape_name);

// The contract with an entry's work, on the pipeline itself, with work that
// tells what it was handed: on a worker it defers shortages; an entry that
// gives one back is done again alone on the deciding thread, handed work that
// does not, and only what it said then is written; every entry's messages
// come once, in table order, and each entry is told done in table order.
TEST(PipelineContract, AnEntryGivenBackIsDoneAgainAloneWithWorkThatDoesNotDefer) {
  MemoryFileSystem files;
  OutputPolicy policy(files, "archive.qvx", FileIdentity{});
  constexpr std::size_t kEntries = 40;
  constexpr std::size_t kShort = 17;
  struct Attempt {
    bool deferring;
    bool on_deciding_thread;
  };
  std::mutex mutex;
  std::vector<std::vector<Attempt>> attempts(kEntries);
  std::vector<std::size_t> done;
  const std::thread::id deciding = std::this_thread::get_id();
  ExtractionPipeline pipeline(
      4, kEntries,
      [&](EntryJob& job, EntryWork& work) {
        {
          const std::lock_guard lock(mutex);
          attempts[job.index].push_back(
              {work.defers_shortages(), std::this_thread::get_id() == deciding});
        }
        report("entry %d %s\n", static_cast<int>(job.index),
               work.defers_shortages() ? "on a worker" : "alone");
        work.reserve_memory(1024);
        if (job.index == kShort && work.defers_shortages()) {
          throw EntryShortage{host::Shortage::memory};
        }
      },
      [&](std::size_t index, const EntryOutput&) { done.push_back(index); });
  if (pipeline.worker_count() == 0) GTEST_SKIP() << "the host started no thread";

  testing::internal::CaptureStderr();
  for (std::size_t index = 0; index < kEntries; ++index) {
    const std::string path = "d" + std::to_string(index % 3) + "/f" + std::to_string(index);
    const OutputPlacement placement = place_output(path);
    pipeline.submit(
        EntryJob{index, ArchiveEntry{}, policy.begin_entry(index, path, placement), true});
  }
  const int status = pipeline.finish();
  const std::string errors = testing::internal::GetCapturedStderr();

  EXPECT_EQ(status, 0);
  std::string expected;
  std::vector<std::size_t> in_order;
  for (std::size_t index = 0; index < kEntries; ++index) {
    const std::vector<Attempt>& tried = attempts[index];
    ASSERT_FALSE(tried.empty()) << index;
    const Attempt& last = tried.back();
    // Entries before the short one are done once, on a worker; the short one
    // there and then alone; later ones wherever the moment put them, but
    // never twice on a worker.
    if (index < kShort) {
      EXPECT_EQ(tried.size(), 1u) << index;
      EXPECT_TRUE(last.deferring && !last.on_deciding_thread) << index;
    } else {
      if (index == kShort) {
        EXPECT_EQ(tried.size(), 2u);
        EXPECT_FALSE(last.deferring);
      }
      ASSERT_LE(tried.size(), 2u) << index;
      if (tried.size() == 2) {
        EXPECT_TRUE(tried.front().deferring && !tried.front().on_deciding_thread) << index;
      }
      EXPECT_EQ(last.deferring, !last.on_deciding_thread) << index;
    }
    expected += "entry " + std::to_string(index) + (last.deferring ? " on a worker\n" : " alone\n");
    in_order.push_back(index);
  }
  EXPECT_EQ(errors, expected);
  EXPECT_EQ(done, in_order);
}

}  // namespace
}  // namespace quarvel
