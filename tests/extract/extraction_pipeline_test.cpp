// The pipeline against the one-thread run on archives shaped to make its
// workers take batches out of table order: many directories side by side,
// directories visited again, one huge directory, outputs that replace
// earlier ones, and a file standing where a later entry needs a directory.
#include "extract/extraction_pipeline.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "extract/extraction_driver.h"
#include "tools/testkit/archive_builder.h"
#include "tools/testkit/engine_image_builder.h"
#include "tools/testkit/locked_file_system.h"
#include "tools/testkit/memory_file_system.h"

namespace quarvel {
namespace {

using namespace testkit;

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

struct Outcome {
  int status = 0;
  std::string errors;
  std::map<std::string, ByteVector> tree;
};

Outcome extract(const ByteVector& archive, std::size_t threads) {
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
  const Outcome alone = extract(archive, 1);
  ASSERT_GT(alone.tree.size(), 20u);
  for (const std::size_t threads : {2u, 4u, 8u}) {
    for (int repeat = 0; repeat < 3; ++repeat) {
      const Outcome run = extract(archive, threads);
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
                                                   small_directories_and_a_file_in_the_way}),
                         shape_name);

}  // namespace
}  // namespace quarvel
