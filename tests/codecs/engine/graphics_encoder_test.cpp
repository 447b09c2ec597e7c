// Records made by the encoder convert back to the pixels they were made
// from, keep the header bytes of the record they replace, and refuse what no
// record can hold.
#include "codecs/engine/graphics_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "convert/conversion_attempt.h"
#include "tests/support_lib/memory_output.h"
#include "tools/testkit/engine_image_builder.h"
#include "tools/testkit/pixel_patterns.h"

namespace quarvel {
namespace {

using testkit::ByteVector;

// Compares the converted files, not the record bytes, so the encoder may compress differently from
// the test builder as long as both records give the same output. All nine pairs of type and method
// are run; at 37 pixels wide the 8-bit and 24-bit rows need fill bytes (37 becomes 40, 111 becomes
// 112).
TEST(GraphicsEncoder, RecordsConvertToTheSameBmpAsTheBuildersOwn) {
  for (std::uint8_t type = 0; type < 3; ++type) {
    for (std::uint8_t method = 0; method < 3; ++method) {
      SCOPED_TRACE(testing::Message() << "type " << int{type} << " method " << int{method});
      testkit::GraphicsImage image = testkit::picture_image(37, 23, type, method, 5);
      // Must agree with the 7 in the fields below, since the offsets go into the output name.
      image.offset_x = 7;
      GraphicsFields fields{7, 0, 37, 23, type, static_cast<PlaneCompression>(method)};
      const std::optional<std::vector<std::uint8_t>> record =
          encode_graphics_record({}, fields, image.pixels, image.palette);
      ASSERT_TRUE(record);
      testing_support::MemoryOutput ours;
      testing_support::MemoryOutput builders;
      ASSERT_EQ(attempt_conversion(ours, "p", *record), ConversionResult::converted);
      ASSERT_EQ(attempt_conversion(builders, "p", testkit::graphics_record(image)),
                ConversionResult::converted);
      EXPECT_EQ(ours.files, builders.files);
      // Equal results alone would not show that the offsets reached the name.
      EXPECT_TRUE(ours.files.contains("p+x7y0.bmp"));
    }
  }
}

TEST(GraphicsEncoder, KeepsTheHeaderBytesItDoesNotSet) {
  const testkit::GraphicsImage image = testkit::picture_image(4, 2, 1, 0, 1);
  ByteVector header = testkit::counting(64);
  const std::optional<std::vector<std::uint8_t>> record = encode_graphics_record(
      header, {1, 2, 4, 2, 1, PlaneCompression::run_length}, image.pixels, {});
  ASSERT_TRUE(record);
  // Header positions the encoder may change; a further field that it sets must be listed here, or
  // the loop below fails.
  const std::size_t set[] = {32, 33, 34, 35, 40, 41, 42, 43, 48, 49, 54, 55, 56, 57};
  // Starts at 12 because the bytes before it are left out of this comparison; the magic is checked
  // by itself below.
  for (std::size_t i = 12; i < 64; ++i) {
    if (std::find(std::begin(set), std::end(set), i) == std::end(set)) {
      EXPECT_EQ((*record)[i], header[i]) << i;
    }
  }
  EXPECT_EQ(load_u32(*record, kGraphicsImageDataSizeField), record->size() - 64);
  EXPECT_TRUE(starts_with_text(*record, kGraphicsMagic));
}

TEST(GraphicsEncoder, SmallestPicksTheShortestMethod) {
  for (testkit::PixelPattern pattern : {testkit::PixelPattern::random, testkit::PixelPattern::runs,
                                        testkit::PixelPattern::gradient}) {
    SCOPED_TRACE(testkit::pixel_pattern_name(pattern));
    const ByteVector pixels = testkit::make_pixels(pattern, 36 * 10, 3);  // 12 x 10, 24-bit
    GraphicsFields fields{0, 0, 12, 10, 1, PlaneCompression::stored};
    std::size_t shortest = SIZE_MAX;
    for (PlaneCompression method : {PlaneCompression::stored, PlaneCompression::run_length,
                                    PlaneCompression::back_reference}) {
      fields.compression = method;
      shortest = std::min(shortest, encode_graphics_record({}, fields, pixels, {})->size());
    }
    // Only the length is compared, so a tie between methods may go either way.
    EXPECT_EQ(encode_smallest_graphics_record({}, fields, pixels, {})->size(), shortest);
  }
}

TEST(GraphicsEncoder, RefusesWhatNoRecordHolds) {
  // Sixteen bytes are exactly two 24-bit rows of 2 pixels (6 bytes filled to 8) or four 8-bit rows
  // of 4, so the palette and header cases are not refused for a lack of pixels.
  const ByteVector pixels(16);
  EXPECT_FALSE(encode_graphics_record({}, {0, 0, 2, 2, 3, {}}, pixels, {}));  // pixel type 3
  EXPECT_FALSE(encode_graphics_record({}, {0, 0, 2, 3, 1, {}}, pixels, {}));  // 24 bytes needed
  EXPECT_FALSE(encode_graphics_record({}, {0, 0, 4, 4, 2, {}}, pixels, {}));  // no palette
  EXPECT_FALSE(encode_graphics_record(ByteVector(10), {0, 0, 2, 2, 1, {}}, pixels, {}));
}

}  // namespace
}  // namespace quarvel
