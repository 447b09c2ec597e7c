#include "codecs/picture/bmp_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "codecs/picture/bmp_picture_reader.h"
#include "codecs/picture/bmp_reader.h"
#include "tools/testkit/bmp_file.h"
#include "tools/testkit/byte_writer.h"

namespace quarvel {
namespace {

using testkit::ByteVector;
using testkit::ByteWriter;

// "BM", a file header, then an information header of `info_size` bytes
// holding `fields` (from offset 18 on) and zeros.
ByteVector headers(std::uint32_t info_size, const ByteVector& fields = {}) {
  ByteWriter out;
  out.text("BM").u32(0).u32(0).u32(14 + info_size).u32(info_size).bytes(fields);
  out.zeros(info_size - 4 - fields.size());
  return out.take();
}

struct FormCase {
  const char* name;
  std::uint32_t info_size;
  BmpProblem copy;     // with BmpHeaderForms::info_v4_v5
  BmpProblem editors;  // with BmpHeaderForms::all
};

void PrintTo(const FormCase& row, std::ostream* out) {
  *out << row.name;
}

class BmpHeaderForm : public testing::TestWithParam<FormCase> {};

TEST_P(BmpHeaderForm, IsTakenByTheReadersThatKnowIt) {
  const FormCase& c = GetParam();
  const ByteVector file = headers(c.info_size);
  BmpHeader header;
  const BmpDecodeResult copy = parse_bmp_headers(file, BmpHeaderForms::info_v4_v5, header);
  EXPECT_EQ(copy.problem, c.copy);
  if (copy.problem == BmpProblem::unsupported_header) {
    EXPECT_EQ(copy.value, c.info_size);
  }
  EXPECT_EQ(parse_bmp_headers(file, BmpHeaderForms::all, header).problem, c.editors);
  // Cut by one byte, a form that is taken is shorter than its headers.
  const ByteVector cut(file.begin(), file.end() - 1);
  for (const BmpHeaderForms forms : {BmpHeaderForms::info_v4_v5, BmpHeaderForms::all}) {
    const BmpProblem whole = parse_bmp_headers(file, forms, header).problem;
    const BmpProblem expected = whole == BmpProblem::none ? BmpProblem::short_headers : whole;
    EXPECT_EQ(parse_bmp_headers(cut, forms, header).problem, expected);
  }
}

constexpr BmpProblem kTaken = BmpProblem::none;
constexpr BmpProblem kRefused = BmpProblem::unsupported_header;

INSTANTIATE_TEST_SUITE_P(
    Sizes, BmpHeaderForm,
    testing::Values(FormCase{"Os2Core", 12, kRefused, kTaken},
                    FormCase{"Os2Short", 16, kRefused, BmpProblem::os2_short_header},
                    FormCase{"Info", 40, kTaken, kTaken}, FormCase{"V2", 52, kRefused, kTaken},
                    FormCase{"V3", 56, kRefused, kTaken}, FormCase{"Os2", 64, kRefused, kTaken},
                    FormCase{"V4", 108, kTaken, kTaken}, FormCase{"V5", 124, kTaken, kTaken},
                    FormCase{"Unknown", 20, kRefused, kRefused}),
    [](const testing::TestParamInfo<FormCase>& row) { return std::string(row.param.name); });

TEST(BmpHeader, RefusesWhatIsNoBmpOrTooShortToSay) {
  BmpHeader header;
  EXPECT_EQ(parse_bmp_headers(ByteVector{'B', 'A', 0, 0}, BmpHeaderForms::all, header).problem,
            BmpProblem::not_bmp);
  // Ends inside the information header's size field.
  const ByteVector head = headers(40);
  const ByteVector cut(head.begin(), head.begin() + 16);
  EXPECT_EQ(parse_bmp_headers(cut, BmpHeaderForms::all, header).problem, BmpProblem::short_headers);
}

TEST(BmpHeader, CoreHeaderHasUnsignedSixteenBitSizesAndThreeByteEntries) {
  ByteWriter fields;
  fields.u16(0xFFFF).u16(0x8001).u16(1).u16(8);
  BmpHeader header;
  ASSERT_TRUE(parse_bmp_headers(headers(12, fields.take()), BmpHeaderForms::all, header).ok());
  EXPECT_EQ(header.width, 0xFFFFu);
  EXPECT_EQ(header.height, 0x8001u);
  EXPECT_FALSE(header.negative_width);
  EXPECT_FALSE(header.top_down);
  EXPECT_EQ(header.bits, 8u);
  EXPECT_EQ(header.entry_size, 3u);
  EXPECT_EQ(header.headers_end, 26u);
}

TEST(BmpHeader, SignedSizesGiveTheirMagnitude) {
  constexpr std::int32_t kMostNegative = std::numeric_limits<std::int32_t>::min();
  ByteWriter fields;
  fields.u32(static_cast<std::uint32_t>(-5)).u32(static_cast<std::uint32_t>(kMostNegative));
  BmpHeader header;
  ASSERT_TRUE(parse_bmp_headers(headers(40, fields.take()), BmpHeaderForms::all, header).ok());
  EXPECT_EQ(header.width, 5u);
  EXPECT_TRUE(header.negative_width);
  EXPECT_EQ(header.height, 0x80000000u);
  EXPECT_TRUE(header.top_down);
}

// A negative width means nothing in the format. The copy reader takes its
// magnitude, as it does a negative height's; the packer reads files editors
// wrote, none of which writes one, and refuses it as damaged.
TEST(BmpHeader, NegativeWidthIsTakenForACopyAndRefusedFromAnEditor) {
  const ByteVector file = testkit::bmp_file(-1, 1, 24, {1, 2, 3, 0});
  ImageRead image;
  ASSERT_TRUE(decode_bmp(file, 0, image, nullptr, nullptr).ok());
  EXPECT_EQ(image.width, 1u);
  const PictureRead picture = decode_bmp_picture(file);
  EXPECT_FALSE(picture.picture);
  EXPECT_EQ(picture.problem, "unsupported BMP (negative width)");
}

}  // namespace
}  // namespace quarvel
