/*
 * These tests check what attempt_conversion asks of an OutputFiles for one entry, and in which
 * order. OutputLog turns each call into a line of text, and every row of the table pairs an entry
 * with the result and the exact lines expected. The last test uses an OutputFiles that keeps the
 * inherited report_failed_member, to see the message that one prints.
 */
#include "convert/conversion_attempt.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "output/output_files.h"
#include "tests/support_lib/run_program.h"
#include "tools/testkit/engine_image_builder.h"

namespace quarvel {
namespace {

using namespace testkit;

// What the attempt asked of the entry's outputs, in order.
class OutputLog final : public OutputFiles {
 public:
  // Prefix and suffix are kept apart by a space, so a row also checks where the name is split:
  // "write dir/pic +x3y4.bmp" has the prefix "dir/pic". The content is not logged.
  void write_file(const OutputName& name, std::initializer_list<Bytes>) override {
    events.push_back("write " + name.prefix + " " + name.suffix);
  }
  // No row expects a skip, so any such call makes the comparison of events fail.
  void skip_output(const OutputName& name, std::string_view why) override {
    events.push_back("skip " + name.joined() + ": " + std::string(why));
  }
  // Logs the whole plan as one event, so its place before the first write can be checked along
  // with the names in it.
  void check_room_for(const std::vector<PlannedOutput>& outputs) override {
    std::string event = "room";
    for (const PlannedOutput& output : outputs) event += " " + output.name.joined();
    events.push_back(event);
  }
  // Replaces the inherited version, which prints to standard error, so that a failure takes its
  // place among the other events.
  void report_failed_member(std::string_view prefix, std::uint32_t index) override {
    events.push_back("failed " + std::string(prefix) + " " + std::to_string(index));
  }

  std::vector<std::string> events;
};

ByteVector small_image(std::uint32_t seed = 0) {
  return graphics_record(picture_image(3, 2, 1, 0, seed));
}

// A run-length image of 2 MiB by its header whose planes end at once: taken
// by its header (and so counted for the room), declined once decoded.
ByteVector large_image_that_fails() {
  // Pixel type 0 takes 4 bytes a pixel, so the header promises 1024 x 512 x 4 = 2,097,152 bytes,
  // while the record itself stays tiny.
  return graphics_record_raw(1024, 512, 0, 1, {0x10, 0, 0, 0, 1, 2, 3});
}

ByteVector unconvertible_image() {
  ByteVector bytes = small_image();
  bytes[48] = 7;  // a pixel type no converter takes
  return bytes;
}

struct AttemptCase {
  const char* label;
  const char* entry_path;
  ByteVector entry;
  ConversionResult result;
  // The complete list in order: a missing, extra or misplaced call fails the row. It is empty for
  // a declined entry, which must leave the outputs untouched.
  std::vector<std::string> events;
};

void PrintTo(const AttemptCase& row, std::ostream* out) {
  *out << row.label;
}

class ConversionAttempt : public testing::TestWithParam<AttemptCase> {};

TEST_P(ConversionAttempt, HandsEachOutcomeToTheOutputsInOrder) {
  const AttemptCase& c = GetParam();
  OutputLog log;
  // The attempt fills the log, so it has to run before the events are compared. A wrong result
  // does not stop the test, and the events are still shown.
  EXPECT_EQ(attempt_conversion(log, c.entry_path, c.entry), c.result);
  EXPECT_EQ(log.events, c.events);
}

// Small sets go straight to writing, while the large one asks for room first. Its plan is made
// from the headers, so it names big+000.bmp even though that member fails once decoded. In the
// last row the count is 3 but one member is present: member 1 is reported, and member 2 is never
// reached.
std::vector<AttemptCase> attempt_cases() {
  GraphicsImage offset = picture_image(3, 2, 1, 0, 1);
  offset.offset_x = 3;
  offset.offset_y = 4;
  return {
      {"ImageNamedAfterThePathLessItsExtension",
       "dir/pic.gr",
       graphics_record(offset),
       ConversionResult::converted,
       {"write dir/pic +x3y4.bmp"}},
      {"DotOfADirectoryIsNoExtension",
       "dir.v2/pic",
       small_image(),
       ConversionResult::converted,
       {"write dir.v2/pic .bmp"}},
      {"NoImageIsDeclinedSilently",
       "notes.txt",
       bytes_of("BSS-Graphics?"),
       ConversionResult::declined,
       {}},
      {"UnconvertibleImageIsDeclined",
       "pic",
       unconvertible_image(),
       ConversionResult::declined,
       {}},
      {"SetOfSmallMembersIsNotMeasured",
       "dir/set.cmp",
       composition_record({small_image(), small_image(5)}),
       ConversionResult::converted,
       {"write dir/set +000.bmp", "write dir/set +001.bmp"}},
      {"FailedMemberIsToldBetweenTheOthers",
       "dir/set.cmp",
       composition_record({small_image(), unconvertible_image(), small_image()}),
       ConversionResult::converted_in_part,
       {"write dir/set +000.bmp", "failed dir/set 1", "write dir/set +002.bmp"}},
      {"LargeSetIsMeasuredBeforeItsFirstMember",
       "big.cmp",
       composition_record({large_image_that_fails(), small_image()}),
       ConversionResult::converted_in_part,
       {"room big+000.bmp big+001.bmp", "failed big 0", "write big +001.bmp"}},
      {"MemberPastTheEndEndsTheSet",
       "set",
       composition_record({small_image()}, 3),
       ConversionResult::converted_in_part,
       {"write set +000.bmp", "failed set 1"}},
  };
}

INSTANTIATE_TEST_SUITE_P(Entries, ConversionAttempt, testing::ValuesIn(attempt_cases()),
                         [](const testing::TestParamInfo<AttemptCase>& row) {
                           return std::string(row.param.label);
                         });

// The line a failed member gets, unless the outputs keep quiet (the packer's).
TEST(ConversionAttemptLines, FailedMemberNamesTheSetByItsPrefix) {
  // Overrides just the two functions it needs and drops what they are given, which leaves the
  // inherited failure report in place.
  class Discard final : public OutputFiles {
    void write_file(const OutputName&, std::initializer_list<Bytes>) override {}
    void skip_output(const OutputName&, std::string_view) override {}
  } discard;
  // Capture has to start before the attempt, and the text is read before the result is checked.
  // The whole text is compared, so the member that converts must print nothing.
  testing::internal::CaptureStderr();
  const ConversionResult result = attempt_conversion(
      discard, "dir/set.cmp", composition_record({small_image(), unconvertible_image()}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            testing_support::as_shown("dir/set: failed to extract entry 1\n"));
  EXPECT_EQ(result, ConversionResult::converted_in_part);
}

}  // namespace
}  // namespace quarvel
