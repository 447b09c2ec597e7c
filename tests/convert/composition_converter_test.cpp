#include "convert/composition_converter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support_lib/memory_output.h"
#include "tools/testkit/engine_image_builder.h"

namespace quarvel {
namespace {

using testing_support::MemoryOutput;
using namespace testkit;

ByteVector member(std::uint8_t pixel_type = 1, std::uint16_t offset_x = 0,
                  std::uint16_t offset_y = 0) {
  GraphicsImage image;
  image.width = 3;
  image.height = 2;
  image.pixel_type = pixel_type;
  image.offset_x = offset_x;
  image.offset_y = offset_y;
  image.pixels = picture_pixels(3, 2, pixel_type, offset_x);
  if (pixel_type == 2) image.palette = colour_palette(1);
  return graphics_record(image);
}

// A member whose pixel type no converter takes, of the same length.
ByteVector unconvertible_member() {
  ByteVector bytes = member();
  bytes[48] = 7;
  return bytes;
}

struct SetRun {
  bool result;
  std::vector<std::string> written;
  std::string errors;
};

SetRun convert(const ByteVector& record, const char* prefix = "dir/set") {
  MemoryOutput output;
  testing::internal::CaptureStderr();
  bool result = convert_composition(output, prefix, record);
  return {result, output.order, testing::internal::GetCapturedStderr()};
}

TEST(CompositionConverter, ConvertsEveryMemberUnderItsNumber) {
  SetRun run = convert(composition_record({member(0), member(1, 16, 32), member(2)}));
  EXPECT_TRUE(run.result);
  EXPECT_EQ(run.written, (std::vector<std::string>{"dir/set+000.bmp", "dir/set+001+x16y32.bmp",
                                                   "dir/set+002.bmp"}));
  EXPECT_EQ(run.errors, "");
}

TEST(CompositionConverter, FailedMemberIsReportedAndTheRestStillConvert) {
  SetRun run = convert(composition_record({member(), unconvertible_member(), member()}));
  EXPECT_FALSE(run.result);
  EXPECT_EQ(run.written, (std::vector<std::string>{"dir/set+000.bmp", "dir/set+002.bmp"}));
  EXPECT_EQ(run.errors, "dir/set: failed to extract entry 1\n");
}

TEST(CompositionConverter, EmptySetIsTakenWithNothingWritten) {
  // Exactly the 32 header bytes with no members is a valid empty set.
  const ByteVector header_only = composition_record({});
  ASSERT_EQ(header_only.size(), 32u);
  SetRun run = convert(header_only);
  EXPECT_TRUE(run.result);
  EXPECT_TRUE(run.written.empty());
}

TEST(CompositionConverter, MemberNumbersWidenPastThreeDigits) {
  std::vector<ByteVector> members(1001, member());
  SetRun run = convert(composition_record(members));
  EXPECT_TRUE(run.result);
  ASSERT_EQ(run.written.size(), 1001u);
  EXPECT_EQ(run.written[42], "dir/set+042.bmp");
  EXPECT_EQ(run.written.back(), "dir/set+1000.bmp");
}

TEST(CompositionConverter, OnlyTheCountAtOffset17IsRead) {
  ByteVector record = composition_record({member(), member()});
  for (std::size_t i : {15u, 16u, 21u, 25u, 31u}) record[i] = 0xEE;
  SetRun run = convert(record);
  EXPECT_TRUE(run.result);
  EXPECT_EQ(run.written.size(), 2u);
}

TEST(CompositionConverter, WrongDataSizeShiftsLaterMembers) {
  ByteVector first = member();
  first[54] = static_cast<std::uint8_t>(first[54] - 4);  // claims 4 bytes too few
  SetRun run = convert(composition_record({first, member(), member()}));
  EXPECT_FALSE(run.result);
  EXPECT_EQ(run.written, std::vector<std::string>{"dir/set+000.bmp"});
  // Members 1 and 2 are read 4 bytes early, where there is no magic text.
  EXPECT_EQ(run.errors,
            "dir/set: failed to extract entry 1\n"
            "dir/set: failed to extract entry 2\n");
}

struct ShortSetCase {
  const char* name;
  ByteVector record;
  std::vector<std::string> written;
  std::string errors;
};

void PrintTo(const ShortSetCase& row, std::ostream* out) {
  *out << row.name;
}

class CompositionShortSets : public testing::TestWithParam<ShortSetCase> {};

TEST_P(CompositionShortSets, ConvertWhatLiesInsideAndStopAtTheFirstMemberThatDoesNot) {
  SetRun run = convert(GetParam().record);
  EXPECT_FALSE(run.result);
  EXPECT_EQ(run.written, GetParam().written);
  EXPECT_EQ(run.errors, GetParam().errors);
}

ByteVector with_data_size(ByteVector record, std::size_t member_start, std::uint32_t size) {
  ByteWriter out;
  out.bytes(record).patch_u32(member_start + 54, size);
  return out.take();
}

std::vector<ShortSetCase> short_set_cases() {
  const ByteVector two = composition_record({member(), member()});
  ByteVector cut = two;
  cut.resize(cut.size() - 1);
  return {
      {"CountPastTheEnd",
       composition_record({member(), member()}, 5),
       {"dir/set+000.bmp", "dir/set+001.bmp"},
       "dir/set: failed to extract entry 2\n"},
      {"HugeCount",
       composition_record({member()}, 0xFFFFFFFF),
       {"dir/set+000.bmp"},
       "dir/set: failed to extract entry 1\n"},
      {"LastMemberCut", cut, {"dir/set+000.bmp"}, "dir/set: failed to extract entry 1\n"},
      {"DataSizePastTheEnd",
       with_data_size(two, 32, 0xFFFFFFF0),
       {},
       "dir/set: failed to extract entry 0\n"},
      {"CountWithoutMembers",
       composition_record({}, 1),
       {},
       "dir/set: failed to extract entry 0\n"},
  };
}

INSTANTIATE_TEST_SUITE_P(Sets, CompositionShortSets, testing::ValuesIn(short_set_cases()),
                         [](const testing::TestParamInfo<ShortSetCase>& row) {
                           return std::string(row.param.name);
                         });

struct NotASetCase {
  const char* name;
  ByteVector record;
};

void PrintTo(const NotASetCase& row, std::ostream* out) {
  *out << row.name;
}

class CompositionDeclines : public testing::TestWithParam<NotASetCase> {};

TEST_P(CompositionDeclines, WhatIsNotAnImageSetSilently) {
  SetRun run = convert(GetParam().record);
  EXPECT_FALSE(run.result);
  EXPECT_TRUE(run.written.empty());
  EXPECT_EQ(run.errors, "");
}

std::vector<NotASetCase> not_a_set_cases() {
  ByteVector fifteenth_byte_differs = composition_record({member()});
  fifteenth_byte_differs[14] = 'N';
  return {
      {"FifteenthByteDiffers", fifteenth_byte_differs},
      {"MagicWithoutHeader", bytes_of("BSS-Composition")},
      {"HeaderOfZeros", ByteVector(31, 0)},
      {"SingleImageRecord", member()},
      {"Empty", ByteVector{}},
  };
}

INSTANTIATE_TEST_SUITE_P(Records, CompositionDeclines, testing::ValuesIn(not_a_set_cases()),
                         [](const testing::TestParamInfo<NotASetCase>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
}  // namespace quarvel
