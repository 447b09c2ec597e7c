// What the name block costs, through the real binary: the entry names take
// memory by what they hold, however far the block runs on.
#include "archive/name_block.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support_lib/run_program.h"
#include "tests/support_lib/temp_dir.h"
#include "tools/testkit/archive_builder.h"

namespace quarvel {
namespace {

using testing_support::ProgramResult;
using testing_support::run_quarvel;
using testing_support::TempDir;
using namespace testkit;

namespace fs = std::filesystem;

TEST(NameBlockReading, NamesCostWhatTheyHoldNotWhatTheBlockHolds) {
  TempDir input;
  TempDir output;
  input.write("a.qvx", build_archive({file("a", bytes_of("1"))}));
  // The name block runs to the end of the file: a gigabyte more of it.
  fs::resize_file(input.path() / "a.qvx", fs::file_size(input.path() / "a.qvx") + (1u << 30));

  const ProgramResult result = run_quarvel({(input.path() / "a.qvx").string()}, output.str());

  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(output.read("a"), bytes_of("1"));
  EXPECT_LT(testing_support::peak_above_start_kib(result, QUARVEL_BINARY), 64 * 1024);
}

}  // namespace
}  // namespace quarvel
