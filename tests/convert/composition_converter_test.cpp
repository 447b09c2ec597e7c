/*
 * These tests drive CompositionMembers, which walks the members of an image set record, and check
 * which members convert, under which names, and where the walk ends. Records are built in memory
 * with composition_record, sometimes with bytes changed afterwards, and the local convert() runs
 * the whole walk and sorts the members into converted names and failed numbers. The two
 * parameterized suites cover sets whose count or sizes reach past the record, and records that are
 * no set at all. For the short sets, the planned outputs and the header listing must name the same
 * images as the conversion itself, since both are made without converting the members.
 */
#include "convert/composition_converter.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "convert/entry_outputs.h"
#include "tools/testkit/engine_image_builder.h"

namespace quarvel {
namespace {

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
  // Pixel type 2 is the 8-bit kind, so it is the one given a colour table here.
  if (pixel_type == 2) image.palette = colour_palette(1);
  return graphics_record(image);
}

// A member whose pixel type no converter takes, of the same length.
ByteVector unconvertible_member() {
  ByteVector bytes = member();
  // Byte 48 holds the pixel type. Changing it in the finished record leaves the member's data size
  // as it was, so the walk still finds the member after it.
  bytes[48] = 7;
  return bytes;
}

// What the members of a set became: the names of those converted (joined),
// and the numbers of those that failed.
struct SetRun {
  // Tells an empty set, which is taken and has no members, from a record that is not a set: both
  // leave the two lists empty.
  bool is_set = false;
  std::vector<std::string> converted;
  std::vector<std::uint32_t> failed;
};

// Walks the record to its end under the fixed prefix "dir/set", which is why the expected names in
// the tests below start with it.
SetRun convert(const ByteVector& record) {
  SetRun run;
  std::optional<CompositionMembers> members = CompositionMembers::of(record, "dir/set");
  if (!members) return run;
  run.is_set = true;
  // A member that fails is still returned by next(), with its result and number. An empty optional
  // means the walk is over, so one failure does not end this loop.
  while (std::optional<CompositionMembers::Member> member = members->next()) {
    const ImageConversion& conversion = member->conversion;
    if (conversion.result == ImageConversion::Result::converted) {
      run.converted.push_back(conversion.name.joined());
    } else {
      run.failed.push_back(member->index);
    }
  }
  return run;
}

using Failed = std::vector<std::uint32_t>;

TEST(CompositionConverter, ConvertsEveryMemberUnderItsNumber) {
  // One member of each pixel type: 32-bit, 24-bit and 8-bit. Numbers start at 0, and the offset
  // follows the number, as in "+001" and then "+x16y32".
  SetRun run = convert(composition_record({member(0), member(1, 16, 32), member(2)}));
  EXPECT_TRUE(run.is_set);
  EXPECT_EQ(run.converted, (std::vector<std::string>{"dir/set+000.bmp", "dir/set+001+x16y32.bmp",
                                                     "dir/set+002.bmp"}));
  EXPECT_EQ(run.failed, Failed{});
}

// The set's prefix is handed over as given, and the member's number with the
// converter's addition apart from it: a skip line names that part alone.
TEST(CompositionConverter, NamesAMemberByTheSetsPrefixAndItsOwnAddition) {
  const ByteVector record = composition_record({member(), member(1, 3, 4)});
  std::optional<CompositionMembers> members = CompositionMembers::of(record, "dir/set");
  ASSERT_TRUE(members);
  // The first member is taken just to move the walk on to the second, whose offset shows both
  // parts of the suffix.
  ASSERT_TRUE(members->next());
  std::optional<CompositionMembers::Member> second = members->next();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->index, 1u);
  EXPECT_EQ(second->conversion.name.prefix, "dir/set");
  EXPECT_EQ(second->conversion.name.suffix, "+001+x3y4.bmp");
  EXPECT_FALSE(members->next());
}

// The room check is asked with the outputs the members become, before any
// is made.
TEST(CompositionConverter, PlansTheOutputsOfTheMembersItTakes) {
  // The member in the middle cannot be converted, so it gets no planned output, yet the third
  // keeps its number 002: numbers are positions in the set, not a count of outputs.
  const ByteVector record = composition_record({member(), unconvertible_member(), member(2, 5, 0)});
  std::optional<CompositionMembers> members = CompositionMembers::of(record, "dir/set");
  ASSERT_TRUE(members);
  const std::vector<OutputFiles::PlannedOutput> planned = members->planned_outputs();
  ASSERT_EQ(planned.size(), 2u);
  EXPECT_EQ(planned[0].name, OutputName("dir/set", "+000.bmp"));
  EXPECT_EQ(planned[1].name, OutputName("dir/set", "+002+x5y0.bmp"));
  // 3 x 2 pixels: rows of 12 bytes at 24 bits, of 4 at 8 bits with its table.
  EXPECT_EQ(planned[0].bytes, 54u + 24u);
  // The palette image has 54 header bytes, a colour table of 256 entries of 4 bytes (1024), and
  // two rows of 3 bytes padded to 4 (8), which makes 1086.
  EXPECT_EQ(planned[1].bytes, 54u + 1024u + 8u);
  EXPECT_EQ(members->planned_bytes(), planned[0].bytes + planned[1].bytes);
}

TEST(CompositionConverter, FailedMemberIsToldAndTheRestStillConvert) {
  // The failed member leaves a gap in the names: 001 is not reused for the member after it.
  SetRun run = convert(composition_record({member(), unconvertible_member(), member()}));
  EXPECT_EQ(run.converted, (std::vector<std::string>{"dir/set+000.bmp", "dir/set+002.bmp"}));
  EXPECT_EQ(run.failed, Failed{1});
}

TEST(CompositionConverter, EmptySetIsTakenWithNothingWritten) {
  // Exactly the 32 header bytes with no members is a valid empty set.
  const ByteVector header_only = composition_record({});
  ASSERT_EQ(header_only.size(), 32u);
  SetRun run = convert(header_only);
  EXPECT_TRUE(run.is_set);
  EXPECT_TRUE(run.converted.empty());
  EXPECT_EQ(run.failed, Failed{});
}

TEST(CompositionConverter, MemberNumbersWidenPastThreeDigits) {
  // 1001 members are numbered 0 to 1000, so the last one is the first to need a fourth digit,
  // while number 42 is still padded to three.
  std::vector<ByteVector> members(1001, member());
  SetRun run = convert(composition_record(members));
  ASSERT_EQ(run.converted.size(), 1001u);
  EXPECT_EQ(run.converted[42], "dir/set+042.bmp");
  EXPECT_EQ(run.converted.back(), "dir/set+1000.bmp");
}

TEST(CompositionConverter, OnlyTheCountAtOffset17IsRead) {
  ByteVector record = composition_record({member(), member()});
  // The magic text fills bytes 0 to 14 and the count bytes 17 to 20. The bytes overwritten here
  // include the neighbours on both sides of the count, 16 and 21, so a count read from a wrong
  // offset or too widely would change.
  for (std::size_t i : {15u, 16u, 21u, 25u, 31u}) record[i] = 0xEE;
  SetRun run = convert(record);
  EXPECT_EQ(run.converted.size(), 2u);
  EXPECT_EQ(run.failed, Failed{});
}

TEST(CompositionConverter, WrongDataSizeShiftsLaterMembers) {
  ByteVector first = member();
  // Byte 54 is the low byte of the member's data size, which tells the walk where the next member
  // starts. Member 0 itself still converts, because its pixels are all in the record.
  first[54] = static_cast<std::uint8_t>(first[54] - 4);  // claims 4 bytes too few
  SetRun run = convert(composition_record({first, member(), member()}));
  EXPECT_EQ(run.converted, std::vector<std::string>{"dir/set+000.bmp"});
  // Members 1 and 2 are read 4 bytes early, where there is no magic text.
  EXPECT_EQ(run.failed, (Failed{1, 2}));
}

struct ShortSetCase {
  const char* name;
  ByteVector record;
  std::vector<std::string> converted;
  Failed failed;  // the last member the converter reaches
};

// GoogleTest finds this overload through the namespace of the type, so it has to stay beside the
// struct. Failure messages then show the row's name instead of the record's bytes.
void PrintTo(const ShortSetCase& row, std::ostream* out) {
  *out << row.name;
}

class CompositionShortSets : public testing::TestWithParam<ShortSetCase> {};

// Each row expects a single failed number, because the walk ends at the first member that does not
// lie inside the record. With a count of 0xFFFFFFFF this also keeps the loop from running billions
// of times.
TEST_P(CompositionShortSets, ConvertWhatLiesInsideAndStopAtTheFirstMemberThatDoesNot) {
  SetRun run = convert(GetParam().record);
  EXPECT_EQ(run.converted, GetParam().converted);
  EXPECT_EQ(run.failed, GetParam().failed);
}

// The plan measured against free space and the lister's outputs walk the
// set as the converter does.
TEST_P(CompositionShortSets, PlanAndListingSeeTheMembersTheConverterReaches) {
  const ByteVector& record = GetParam().record;
  std::vector<std::string> planned;
  for (const OutputFiles::PlannedOutput& output :
       CompositionMembers::of(record, "dir/set")->planned_outputs()) {
    planned.push_back(output.name.joined());
  }
  EXPECT_EQ(planned, GetParam().converted);

  PreviewedEntry entry;
  entry.record.data_size = static_cast<std::uint32_t>(record.size());
  // The listing drops the extension to get the prefix, so "dir/set.dat" leads to the same
  // "dir/set" that the plan is given directly.
  entry.archive_path = "dir/set.dat";
  entry.host_path = "dir/set.dat";
  std::vector<std::string> listed;
  bool raw = false;
  for (const PlannedOutput& output : outputs_by_headers(entry, reader_of(record))) {
    if (output.kind == OutputKind::raw) {
      raw = true;
    } else {
      // An output without a host path gets a text that matches no expected name, so it shows up in
      // the comparison instead of vanishing.
      listed.push_back(output.host_path.value_or("(skipped)"));
    }
  }
  EXPECT_EQ(listed, GetParam().converted);
  // The raw record is listed as well as soon as one member fails, so that nothing of a partly
  // converted set is lost.
  EXPECT_EQ(raw, !GetParam().failed.empty());
}

// Overwrites the data size of the member that starts at member_start. The first member follows the
// 32 header bytes, so its size lies at 32 + 54 = 86.
ByteVector with_data_size(ByteVector record, std::size_t member_start, std::uint32_t size) {
  ByteWriter out;
  out.bytes(record).patch_u32(member_start + 54, size);
  return out.take();
}

// The rows overstate the count, cut the data or overstate a size. With a count of 5 and two
// members present, member 2 is the failure and 3 and 4 are not reached. The size 0xFFFFFFF0 is so
// close to the 32-bit limit that adding 16 would wrap it to 0, so a walk that added sizes in 32
// bits could take the member as lying inside.
std::vector<ShortSetCase> short_set_cases() {
  const ByteVector two = composition_record({member(), member()});
  ByteVector cut = two;
  cut.resize(cut.size() - 1);
  return {
      {"CountPastTheEnd",
       composition_record({member(), member()}, 5),
       {"dir/set+000.bmp", "dir/set+001.bmp"},
       {2}},
      {"HugeCount", composition_record({member()}, 0xFFFFFFFF), {"dir/set+000.bmp"}, {1}},
      {"LastMemberCut", cut, {"dir/set+000.bmp"}, {1}},
      {"DataSizePastTheEnd", with_data_size(two, 32, 0xFFFFFFF0), {}, {0}},
      {"CountWithoutMembers", composition_record({}, 1), {}, {0}},
  };
}

INSTANTIATE_TEST_SUITE_P(Sets, CompositionShortSets, testing::ValuesIn(short_set_cases()),
                         [](const testing::TestParamInfo<ShortSetCase>& row) {
                           // The row's name becomes part of the test's name, so it must be unique
                           // in the suite and made of letters and digits.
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

TEST_P(CompositionDeclines, WhatIsNotAnImageSet) {
  EXPECT_FALSE(CompositionMembers::of(GetParam().record, "dir/set"));
}

std::vector<NotASetCase> not_a_set_cases() {
  ByteVector fifteenth_byte_differs = composition_record({member()});
  // Index 14 is the last letter of "BSS-Composition". Changing just its case shows that the whole
  // magic text is compared, and exactly.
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
