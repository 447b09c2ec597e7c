// The host layer's file calls on the real file system.
#include "host/host.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support_lib/temp_dir.h"

namespace quarvel {
namespace {

using testing_support::TempDir;

// The extraction workers share one handle of the archive: a read at a
// position must read there, whatever reads the other threads make at the
// same time (a seek followed by a read would let them move each other).
TEST(HostFileSystem, ReadsAtAPositionAreTheirOwnAcrossThreads) {
  TempDir dir;
  // Each 4-byte word holds its own offset.
  std::vector<std::uint8_t> bytes(std::size_t{1} << 20);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>((i & ~std::size_t{3}) >> (8 * (i & 3)));
  }
  dir.write("data.bin", bytes);
  FileSystem& files = host::file_system();
  const HostResult<FileHandle> opened = files.open_for_reading(dir.str() + "/data.bin");
  ASSERT_TRUE(opened.ok()) << host::error_text(opened.error);

  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      std::uint32_t state = t * 7919u + 1;
      std::vector<std::uint8_t> out(96);
      for (int i = 0; i < 4000; ++i) {
        state = state * 1103515245u + 12345u;
        const std::uint64_t position = (state >> 8) % (bytes.size() - out.size());
        const HostResult<std::size_t> read = files.read_at(opened.value, position, out);
        if (!read.ok() || read.value != out.size() ||
            !std::equal(out.begin(), out.end(),
                        bytes.begin() + static_cast<std::ptrdiff_t>(position))) {
          ++wrong;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);

  // At and past the end: what is there, then nothing, and no error.
  std::vector<std::uint8_t> tail(8);
  const HostResult<std::size_t> last = files.read_at(opened.value, bytes.size() - 3, tail);
  EXPECT_TRUE(last.ok());
  EXPECT_EQ(last.value, 3u);
  const HostResult<std::size_t> past = files.read_at(opened.value, bytes.size() + 10, tail);
  EXPECT_TRUE(past.ok());
  EXPECT_EQ(past.value, 0u);
  EXPECT_EQ(files.close(opened.value), 0);
}

// What an output gives back when it replaces what stands at its name: only a
// plain file that no other name keeps. A link's target, a hard link's bytes
// and a pipe (which must not be opened, or the run would wait) give nothing.
TEST(HostFileSystem, RoomHeldByANameIsWhatReplacingItFrees) {
  TempDir dir;
  namespace fs = std::filesystem;
  dir.write("plain", std::vector<std::uint8_t>(5000, 'p'));
  dir.write("outside", std::vector<std::uint8_t>(7000, 'o'));
  fs::create_hard_link(dir.path() / "outside", dir.path() / "hard");
  FileSystem& files = host::file_system();
  EXPECT_EQ(files.room_held_by(dir.str() + "/plain"), 5000u);
  EXPECT_EQ(files.room_held_by(dir.str() + "/missing"), 0u);
#if defined(_WIN32)
  GTEST_SKIP() << "a Windows host opens the name and counts what it leads to";
#else
  EXPECT_EQ(files.room_held_by(dir.str() + "/hard"), 0u);
  fs::create_symlink(dir.path() / "plain", dir.path() / "link");
  EXPECT_EQ(files.room_held_by(dir.str() + "/link"), 0u);
  ASSERT_EQ(mkfifo((dir.str() + "/pipe").c_str(), 0644), 0);
  EXPECT_EQ(files.room_held_by(dir.str() + "/pipe"), 0u);
#endif
}

}  // namespace
}  // namespace quarvel
