// quarvel-pack run whole on the file system held in memory: what extraction
// writes packs back into the archive it came from, and a disk that fills
// during the pack leaves neither the archive nor its temporary file.
#include "pack/tree_pack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/run_status.h"
#include "extract/extraction_driver.h"
#include "tests/support_lib/in_process_pack.h"
#include "tests/support_lib/run_program.h"
#include "tools/testkit/archive_builder.h"
#include "tools/testkit/memory_file_system.h"

namespace quarvel {
namespace {

using testing_support::pack_in_process;
using namespace testkit;

// Files at the top and two levels down, laid out as a packer lays a tree
// out: each directory's files by name, then its directories by name.
ByteVector sorted_archive() {
  return build_archive({file("a.txt", bytes_of("alpha")), file("b.dat", ByteVector(3000, 'b')),
                        push("deep"), file("c", bytes_of("see")), push("er"),
                        file("d", ByteVector(70000, 'd')), pop(), pop()});
}

// The memory root after extracting `archive` into it (the working
// directory), the archive taken away again.
void extract_then_remove(MemoryFileSystem& files, const ByteVector& archive) {
  ASSERT_TRUE(files.add_file("archive.qvx", archive));
  testing::internal::CaptureStderr();
  const int status = run_extraction(files, "archive.qvx");
  const std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_EQ(status, kStatusSuccess) << errors;
  ASSERT_TRUE(files.remove_file("archive.qvx"));
}

TEST(TreePackTest, ExtractedTreePacksBackIntoTheSameArchive) {
  MemoryFileSystem files;
  // With a free-space figure, extraction's room check runs on every output.
  files.set_free_space(std::uint64_t{64} << 20);
  const ByteVector archive = sorted_archive();
  extract_then_remove(files, archive);

  const auto run = pack_in_process(files, {".", "packed.qvx"});

  EXPECT_EQ(run.status, kStatusSuccess) << run.errors;
  EXPECT_EQ(run.errors, "");
  const ByteVector* packed = files.find_file("packed.qvx");
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(*packed, archive);
  EXPECT_EQ(files.open_handle_count(), 0u);
}

TEST(TreePackTest, PackOntoAnEarlierOutputReplacesItWhole) {
  MemoryFileSystem files;
  const ByteVector archive = sorted_archive();
  extract_then_remove(files, archive);
  ASSERT_TRUE(files.add_directory("out"));
  ASSERT_TRUE(files.add_file("out/packed.qvx", bytes_of("an older pack")));
  ASSERT_TRUE(files.add_file("out/packed.qvx.part", bytes_of("left by a killed run")));

  const auto run = pack_in_process(files, {"deep", "out/packed.qvx"});

  EXPECT_EQ(run.status, kStatusSuccess) << run.errors;
  const ByteVector* packed = files.find_file("out/packed.qvx");
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(*packed, build_archive({file("c", bytes_of("see")), push("er"),
                                    file("d", ByteVector(70000, 'd')), pop()}));
  EXPECT_EQ(files.find_file("out/packed.qvx.part"), nullptr);
}

TEST(TreePackTest, DiskFullDuringThePackLeavesNoArchiveNorTemporaryFile) {
  MemoryFileSystem files;
  const ByteVector archive = sorted_archive();
  extract_then_remove(files, archive);
  ASSERT_TRUE(files.add_file("out/packed.qvx", bytes_of("an older pack")));
  const std::string before = files.listing();
  files.set_free_space(archive.size() / 2);

  const auto run = pack_in_process(files, {"deep", "out/packed.qvx"});

  EXPECT_EQ(run.status, kStatusFailure);
  EXPECT_EQ(run.errors, testing_support::as_shown(
                            "Could not write out/packed.qvx (No space left on device)\n"));
  EXPECT_EQ(files.listing(), before);
  ASSERT_NE(files.find_file("out/packed.qvx"), nullptr);
  EXPECT_EQ(*files.find_file("out/packed.qvx"), bytes_of("an older pack"));
  EXPECT_EQ(files.open_handle_count(), 0u);
  // The temporary file's bytes were given back.
  EXPECT_EQ(files.free_space("out"), archive.size() / 2);
}

}  // namespace
}  // namespace quarvel
