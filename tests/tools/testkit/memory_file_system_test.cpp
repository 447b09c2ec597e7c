/*
 * Exercises a file system held in memory that answers as a POSIX host would: path naming, error
 * codes, open handles, links, renames, free space and injected failures. Every test builds its own
 * MemoryFileSystem, so no state passes from one to the next. Files are prepared directly or
 * through the host operations, and the outcome is read back through the contents, the listing, the
 * counters and the recorded violations. Operations report 0 or an errno value, or a HostResult
 * with an error beside its value.
 */
#include "tools/testkit/memory_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace quarvel {
namespace {

using ByteVector = MemoryFileSystem::ByteVector;

ByteVector bytes(std::string_view text) {
  return ByteVector(text.begin(), text.end());
}

// Reads from offset 0 and cuts the buffer to the length that was really read, so a caller may ask
// for more than the file holds: 10 bytes asked of a 4-byte file give 4, without an error.
ByteVector read_all(MemoryFileSystem& files, FileHandle handle, std::size_t size) {
  ByteVector out(size);
  HostResult<std::size_t> got = files.read_at(handle, 0, out);
  EXPECT_TRUE(got.ok());
  out.resize(got.value);
  return out;
}

// A failed ASSERT_TRUE leaves only this helper, not the test that called it, and needs the return
// type to be void.
void write_file(MemoryFileSystem& files, const std::string& path, std::string_view text) {
  HostResult<FileHandle> file = files.open_for_writing(path, 0666);
  ASSERT_TRUE(file.ok()) << path;
  // Opening for writing keeps the old contents, so without this cut a shorter text would leave the
  // old tail behind it.
  EXPECT_EQ(files.truncate(file.value), 0);
  ByteVector data = bytes(text);
  EXPECT_TRUE(files.write_all(file.value, data).ok());
  EXPECT_EQ(files.close(file.value), 0);
}

TEST(MemoryFileSystemTest, NamesPathsAsAPosixHostDoes) {
  MemoryFileSystem files;
  EXPECT_EQ(files.make_directory("a", 0777), 0);
  // Empty and "." components drop out and a trailing "/" is allowed, so this creates a/b. The next
  // two calls spell the same directory differently and must find it there.
  EXPECT_EQ(files.make_directory("./a//b/", 0777), 0);
  EXPECT_EQ(files.make_directory("a/b", 0777), EEXIST);
  EXPECT_EQ(files.make_directory("a/./b/.", 0777), EEXIST);
  write_file(files, "a//b/./c.txt", "c");
  EXPECT_EQ(files.listing(), "a/\na/b/\na/b/c.txt\n");
  EXPECT_EQ(*files.find_file("a/b/c.txt"), bytes("c"));

  // Opening for writing keeps the old contents until they are cut.
  HostResult<FileHandle> kept = files.open_for_writing("a/b/c.txt", 0666);
  ASSERT_TRUE(kept.ok());
  // Nothing was cut or written through this handle, so the file must still hold "c".
  files.close(kept.value);
  EXPECT_EQ(*files.find_file("a/b/c.txt"), bytes("c"));
  // Rewriting cuts the old contents.
  write_file(files, "a/b/c.txt", "");
  EXPECT_EQ(*files.find_file("a/b/c.txt"), bytes(""));
  EXPECT_TRUE(files.violations().empty());
}

struct RefusalCase {
  const char* name;
  std::string path;
  int expected;
};

// "dir/n/n/.../n", at least `length` bytes of short components.
std::string many_levels(std::size_t length) {
  // Each turn adds two bytes to the three of "dir", so a length of 4096 ends at 4097: 3 + 2 *
  // 2047. With one-letter components, only the length of the whole path can cause the refusal.
  std::string path = "dir";
  while (path.size() < length) path += "/n";
  return path;
}

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.name;
}

class MemoryFileSystemRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(MemoryFileSystemRefusal, RefusesToCreateWithTheHostsError) {
  const RefusalCase& c = GetParam();
  MemoryFileSystem files;
  // These are the names the table's paths run into: a file where a directory is needed, a
  // directory that cannot be opened as a file, and a directory that takes no new entries.
  ASSERT_TRUE(files.add_file("file", bytes("x")));
  ASSERT_TRUE(files.add_directory("dir"));
  ASSERT_TRUE(files.add_directory("locked"));
  ASSERT_TRUE(files.set_read_only("locked", true));

  HostResult<FileHandle> created = files.open_for_writing(c.path, 0666);
  EXPECT_FALSE(created.ok());
  EXPECT_EQ(created.error, c.expected);
  // A refusal counts as one failed creation and must not leave a handle open.
  EXPECT_EQ(files.counters().failed_creates, 1u);
  EXPECT_EQ(files.open_handle_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, MemoryFileSystemRefusal,
    testing::Values(RefusalCase{"Empty", "", ENOENT},
                    RefusalCase{"MissingDirectory", "none/x", ENOENT},
                    RefusalCase{"FileWhereDirectoryGoes", "file/x", ENOTDIR},
                    RefusalCase{"Directory", "dir", EISDIR},
                    RefusalCase{"TrailingSeparator", "new/", EISDIR},
                    RefusalCase{"ReadOnlyDirectory", "locked/x", EACCES},
                    RefusalCase{"LongComponent", std::string(256, 'n'), ENAMETOOLONG},
                    RefusalCase{"LongPath", many_levels(4096), ENAMETOOLONG}),
    [](const testing::TestParamInfo<RefusalCase>& row) { return std::string(row.param.name); });

TEST(MemoryFileSystemTest, RecordsEveryPathOutsideTheRoot) {
  MemoryFileSystem files;
  ASSERT_TRUE(files.add_directory("a"));
  EXPECT_EQ(files.make_directory("/etc", 0777), EACCES);
  // The path steps into "a", back to the root and then above it, so it is refused although it
  // begins with a directory that exists.
  EXPECT_FALSE(files.open_for_writing("a/../../x", 0666).ok());
  EXPECT_FALSE(files.open_for_reading("..").ok());
  // Violations keep the paths as the caller spelled them, in the order of the calls, for creating
  // and reading alike.
  EXPECT_EQ(files.violations(), (std::vector<std::string>{"/etc", "a/../../x", ".."}));
  // Names that merely hold dots stay inside.
  EXPECT_EQ(files.make_directory("a/...", 0777), 0);
  EXPECT_EQ(files.make_directory("a/..b", 0777), 0);
  // Still the three from above: "..." and "..b" are ordinary names, and only a component that is
  // exactly ".." climbs.
  EXPECT_EQ(files.violations().size(), 3u);
}

TEST(MemoryFileSystemTest, OpenHandlesSeeACutFileAndKeepARemovedOne) {
  MemoryFileSystem files;
  ASSERT_TRUE(files.add_file("cut.bin", bytes("0123456789")));
  ASSERT_TRUE(files.add_file("gone.bin", bytes("kept")));
  HostResult<FileHandle> cut = files.open_for_reading("cut.bin");
  HostResult<FileHandle> gone = files.open_for_reading("gone.bin");
  ASSERT_TRUE(cut.ok() && gone.ok());

  // Both changes come after the opens, since the test is about what existing handles see.
  ASSERT_TRUE(files.resize_file("cut.bin", 4));
  ASSERT_TRUE(files.remove_file("gone.bin"));
  EXPECT_EQ(files.status(cut.value).value.length, 4u);
  EXPECT_EQ(read_all(files, cut.value, 10), bytes("0123"));
  // The read asked for 10 bytes and got the 4 that were left, which is counted as short though it
  // succeeded.
  EXPECT_EQ(files.counters().short_reads, 1u);
  // The handle keeps the removed file's contents alive, while its name is gone at once for lookups
  // and new opens.
  EXPECT_EQ(read_all(files, gone.value, 4), bytes("kept"));
  EXPECT_EQ(files.find_file("gone.bin"), nullptr);
  EXPECT_FALSE(files.open_for_reading("gone.bin").ok());
  files.close(cut.value);
  files.close(gone.value);
  EXPECT_EQ(files.open_handle_count(), 0u);
}

TEST(MemoryFileSystemTest, LinksShareTheFileAndItsIdentity) {
  MemoryFileSystem files;
  ASSERT_TRUE(files.add_file("a.qvx", bytes("archive")));
  // Holds the same bytes as a.qvx, to show that identity belongs to the file and does not follow
  // from equal contents.
  ASSERT_TRUE(files.add_file("other", bytes("archive")));
  ASSERT_TRUE(files.add_link("link.qvx", "a.qvx"));
  HostResult<FileHandle> original = files.open_for_reading("a.qvx");
  // Opening the link for writing cuts nothing yet, so all three handles can be compared before the
  // truncation below.
  HostResult<FileHandle> link = files.open_for_writing("link.qvx", 0666);
  HostResult<FileHandle> other = files.open_for_reading("other");
  ASSERT_TRUE(original.ok() && link.ok() && other.ok());
  const FileIdentity identity = files.status(original.value).value.identity;
  EXPECT_EQ(files.status(link.value).value.identity, identity);
  EXPECT_NE(files.status(other.value).value.identity, identity);
  // Cutting the file through one name cuts it under both.
  EXPECT_EQ(files.truncate(link.value), 0);
  EXPECT_EQ(*files.find_file("a.qvx"), bytes(""));
  for (FileHandle handle : {original.value, link.value, other.value}) files.close(handle);
}

TEST(MemoryFileSystemTest, RenameReplacesAFileAndRefusesADirectory) {
  MemoryFileSystem files;
  ASSERT_TRUE(files.add_file("d/new", bytes("fresh")));
  ASSERT_TRUE(files.add_file("d/old", bytes("stale bytes")));
  ASSERT_TRUE(files.add_directory("d/sub"));
  // Set after the files exist, so the 100 bytes are what is free beside them. Replacing "stale
  // bytes" gives back its 11, which makes 111, and moving "fresh" costs nothing.
  files.set_free_space(100);

  // The three refused renames come first and must leave d/new in place, or the fourth would have
  // nothing to move.
  EXPECT_EQ(files.rename("d/new", "d/sub"), EISDIR);
  EXPECT_EQ(files.rename("d/gone", "d/old"), ENOENT);
  // The target leaves the root by its "..", so it is refused even though a d/old exists inside.
  EXPECT_EQ(files.rename("d/new", "../d/old"), EACCES);
  EXPECT_EQ(files.rename("d/new", "d/old"), 0);
  EXPECT_EQ(files.listing(), "d/\nd/old\nd/sub/\n");
  EXPECT_EQ(*files.find_file("d/old"), bytes("fresh"));
  // The replaced file's bytes were given back.
  EXPECT_EQ(files.free_space("."), 111u);

  const HostResult<std::vector<host::DirectoryItem>> listed = files.list_directory("d");
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed.value.size(), 2u);
  EXPECT_EQ(listed.value[0].kind, host::FileKind::regular);
  // A listed item carries the identity that a lookup by path gives, so the two can be matched
  // without opening the file.
  EXPECT_EQ(listed.value[0].identity, files.identity_of("d/old").value);
  EXPECT_EQ(listed.value[1].kind, host::FileKind::directory);
  EXPECT_EQ(files.file_kind("d/sub/"), host::FileKind::directory);
  // A trailing "/" asks for a directory, so a regular file named that way counts as missing.
  EXPECT_EQ(files.file_kind("d/old/"), host::FileKind::missing);
  EXPECT_EQ(files.list_directory("d/old").error, ENOTDIR);
}

TEST(MemoryFileSystemTest, AFullDiskWritesWhatFitsAndSaysNoSpace) {
  MemoryFileSystem files;
  // "1234" uses 4 of the 6 bytes, which leaves room for only the "ab" of "abcd".
  files.set_free_space(6);
  write_file(files, "first", "1234");
  HostResult<FileHandle> second = files.open_for_writing("second", 0666);
  ASSERT_TRUE(second.ok());
  ByteVector data = bytes("abcd");
  HostResult<std::size_t> written = files.write_all(second.value, data);
  // Error and value are both set here: the value tells how many bytes reached the file before the
  // space ran out.
  EXPECT_EQ(written.error, ENOSPC);
  EXPECT_EQ(written.value, 2u);
  files.close(second.value);
  EXPECT_EQ(*files.find_file("first"), bytes("1234"));
  EXPECT_EQ(*files.find_file("second"), bytes("ab"));
  EXPECT_EQ(files.counters().failed_writes, 1u);
}

TEST(MemoryFileSystemTest, HooksFailChosenReadsAndCreates) {
  MemoryFileSystem files;
  ASSERT_TRUE(files.add_file("in", bytes("data")));
  // A hook returns the errno value to fail with, or 0 to let the call go on. `earlier` is the
  // number of reads before this one, so the second read fails.
  files.set_read_hook([](const std::string& path, std::uint64_t earlier) {
    return path == "in" && earlier == 1 ? EIO : 0;
  });
  files.set_create_hook(
      [](const std::string&, std::uint64_t earlier) { return earlier == 0 ? EACCES : 0; });
  HostResult<FileHandle> in = files.open_for_reading("in");
  ASSERT_TRUE(in.ok());
  ByteVector out(4);
  EXPECT_TRUE(files.read_at(in.value, 0, out).ok());
  EXPECT_EQ(files.read_at(in.value, 0, out).error, EIO);
  // The failed read counts as an earlier one too: `earlier` is now 2. Were it still 1, this read
  // would fail as well.
  EXPECT_TRUE(files.read_at(in.value, 0, out).ok());
  files.close(in.value);
  EXPECT_EQ(files.open_for_writing("out", 0666).error, EACCES);
  // The refused attempt has moved the create hook's count from 0 to 1, so the same path can now be
  // created.
  HostResult<FileHandle> again = files.open_for_writing("out", 0666);
  EXPECT_TRUE(again.ok());
  files.close(again.value);
  EXPECT_EQ(files.counters().failed_reads, 1u);
  EXPECT_EQ(files.counters().failed_creates, 1u);
}

}  // namespace
}  // namespace quarvel
