// The plain layout, byte by byte, and the limits checked before writing.
#include "pack/archive_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/host.h"
#include "tests/support_lib/temp_dir.h"
#include "tools/testkit/byte_writer.h"

namespace quarvel {
namespace {

using testing_support::TempDir;
using testkit::ByteVector;
using testkit::ByteWriter;

// The two empty fields are the shared bytes and the host path, which only entries of the other
// kinds fill.
PackedEntry from_original(std::uint32_t name_offset, std::uint32_t offset, std::uint32_t size) {
  return {name_offset, EntryData::original, offset, size, {}, {}};
}

// Runs the writer against a real file and returns what lands on disk. The inner scope destroys the
// output before the checks, so they see the finished state.
ByteVector written(const ArchiveLayout& layout, const ByteVector& original) {
  TempDir dir;
  const std::string path = testing_support::utf8_string(dir.path() / "out.qvx");
  {
    ReplacingOutput output(host::file_system(), path);
    write_archive(
        host::file_system(), layout,
        [&](std::uint64_t position, MutableBytes out) {
          // The position counts from the start of the original archive, and the writer picks the
          // piece size through `out`. Nothing here checks the range, so a test's regions must lie
          // inside `original`.
          std::copy_n(original.begin() + static_cast<std::ptrdiff_t>(position), out.size(),
                      out.begin());
        },
        output);
    output.commit();
  }
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
  return dir.read("out.qvx");
}

TEST(ArchiveWriter, WritesThePlainLayoutAndSharesRegionsOnce) {
  const ByteVector original = testkit::bytes_of("....AAAABBBB");
  ArchiveLayout layout;
  layout.leading = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // The explicit length keeps the embedded zeros: nine characters as written plus the literal's
  // own terminator. Names start at 0, 3, 5 and 7, and offset 8 is an empty name.
  layout.name_block = testkit::bytes_of(std::string(">d\0a\0b\0<\0", 10));
  layout.entries = {
      {0, EntryData::kept_fields, 0xDEADBEEF, 7, {}, {}},  // a marker keeps its fields
      from_original(3, 4, 4),
      from_original(5, 4, 4),  // the same region: one copy
      {8,
       EntryData::bytes,
       0,
       0,
       std::make_shared<const ByteVector>(ByteVector{'n', 'e', 'w'}),
       {}},
      {5, EntryData::past_end, 0x7000, 0, {}, {}},
  };
  // The header takes 16 bytes, so AAAA lands at 16, "new" at 20 and the table at 23. Five entries
  // of 12 bytes put the names at 83 and the end at 93, hence 94 for the entry past the end. BBBB
  // has no entry and is not carried over.
  const ByteVector expected = ByteWriter()
                                  .bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})
                                  .u16(5)
                                  .u32(16 + 4 + 3)
                                  .text("AAAA")
                                  .text("new")
                                  .u32(0)
                                  .u32(0xDEADBEEF)
                                  .u32(7)
                                  .u32(3)
                                  .u32(16)
                                  .u32(4)
                                  .u32(5)
                                  .u32(16)
                                  .u32(4)
                                  .u32(8)
                                  .u32(20)
                                  .u32(3)
                                  // one past the end, so that even an empty region lies outside
                                  .u32(5)
                                  .u32(23 + 60 + 10 + 1)
                                  .u32(0)
                                  .bytes(layout.name_block)
                                  .take();
  EXPECT_EQ(written(layout, original), expected);
}

TEST(ArchiveWriter, NamesTheLimitsItWouldPass) {
  ArchiveLayout layout;
  // The header stores the count in 16 bits, so 65535 is the last that fits.
  layout.entries.resize(65535);
  EXPECT_FALSE(archive_limit_problem(layout));
  layout.entries.resize(65536);
  EXPECT_EQ(archive_limit_problem(layout),
            "too many entries for an archive (65536, at most 65535, markers included)");

  ArchiveLayout large;
  // Header, one table entry and this size make exactly 2147483647 bytes; the single name byte
  // added below passes the limit. The check goes by the size given here, so no such file needs to
  // exist.
  PackedEntry file{0, EntryData::host_file, 0, 0x7FFFFFFF - 16 - 12, {}, "unread"};
  large.entries = {file};
  EXPECT_FALSE(archive_limit_problem(large));
  large.name_block = {0};
  EXPECT_EQ(archive_limit_problem(large),
            "the archive would be 2147483648 bytes long, and an archive holds at most 2147483647");
}

}  // namespace
}  // namespace quarvel
