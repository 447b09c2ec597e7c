#include "pack/record_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quarvel {
namespace {

using Bytes8 = std::vector<std::uint8_t>;

// A picture of `width` x 1 pixels, RGBA.
PictureFile picture_of(std::uint32_t width, Bytes8 rgba, bool has_alpha) {
  // The alpha flag is passed apart from the alpha bytes, so a test can pair 255 everywhere with
  // either answer. Palette and indices stay unset here; tests of palette files fill them in
  // afterwards.
  PictureFile picture;
  picture.width = width;
  picture.height = 1;
  picture.rgba = std::move(rgba);
  picture.has_alpha = has_alpha;
  return picture;
}

// A one-row record image; pixels in the record's layout, rows padded.
RecordImage record_of(std::uint8_t type, std::uint32_t width, Bytes8 pixels, Bytes8 palette = {}) {
  RecordImage image;
  image.width = width;
  image.height = 1;
  image.pixel_type = type;
  image.pixels = std::move(pixels);
  // Rounds up to a multiple of four with zero fill: 3 index bytes become 4, 6 bytes of 24-bit
  // pixels become 8, and 32-bit rows are already whole.
  image.pixels.resize((image.pixels.size() + 3) / 4 * 4, 0);
  image.palette = std::move(palette);
  return image;
}

// 256 entries: entry i is grey level i, reserved byte 0x40 + i.
Bytes8 grey_palette() {
  Bytes8 palette;
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<std::uint8_t>(i);
    // The reserved byte differs from the grey level, so a palette rewrite that loses it shows up.
    // It wraps past 255: entry 192 has 0.
    palette.insert(palette.end(), {level, level, level, static_cast<std::uint8_t>(0x40 + i)});
  }
  return palette;
}

// The two alphas differ, 10 and 200, so no single value could stand in for them; the next image
// has 0 in both pixels.
const RecordImage kTranslucent = record_of(kPixelType32Bit, 2, {1, 2, 3, 10, 4, 5, 6, 200});
const RecordImage kClearEverywhere = record_of(kPixelType32Bit, 2, {1, 2, 3, 0, 4, 5, 6, 0});
const PictureFile kOpaqueEdit = picture_of(2, {30, 20, 10, 255, 60, 50, 40, 255}, false);

TEST(RecordConversion, ThirtyTwoBitKeepsTheFilesAlpha) {
  const RecordConversion c =
      convert_for_record(picture_of(2, {30, 20, 10, 7, 60, 50, 40, 255}, true), kTranslucent);
  ASSERT_TRUE(c.image) << c.problem;
  // The alphas 7 and 255 come from the file, not the 10 and 200 of the replaced image.
  EXPECT_EQ(c.image->pixels, (Bytes8{10, 20, 30, 7, 40, 50, 60, 255}));
}

// All 0 or all 255: the one value is kept for a file without alpha.
TEST(RecordConversion, ThirtyTwoBitKeepsAlphaThatIsOneValueEverywhere) {
  const RecordConversion c = convert_for_record(kOpaqueEdit, kClearEverywhere);
  ASSERT_TRUE(c.image) << c.problem;
  EXPECT_EQ(c.image->pixels, (Bytes8{10, 20, 30, 0, 40, 50, 60, 0}));
}

// A file without alpha, or opaque everywhere (an editor that read the BMP
// as opaque, then given an alpha channel), for an image whose alpha varies:
// the advice is the one way that keeps the transparency.
TEST(RecordConversion, ThirtyTwoBitRefusesFilesThatLostVaryingAlpha) {
  PictureFile opaque_with_alpha = kOpaqueEdit;
  opaque_with_alpha.has_alpha = true;
  const struct {
    const PictureFile& file;
    const char* problem;
  } cases[] = {
      {kOpaqueEdit,
       "the image it replaces has transparency that this file does not hold: edit the file "
       "quarvel --png extracts instead, which keeps it"},
      {opaque_with_alpha,
       "opaque everywhere, and the image it replaces has transparency: the editor did not read "
       "the transparency; edit the file quarvel --png extracts instead"},
  };
  for (const auto& row : cases) {
    const RecordConversion c = convert_for_record(row.file, kTranslucent);
    EXPECT_FALSE(c.image);
    EXPECT_EQ(c.problem, row.problem);
  }
  // Opaque everywhere is an edit like any other where the alpha was one value.
  const RecordConversion c = convert_for_record(opaque_with_alpha, kClearEverywhere);
  ASSERT_TRUE(c.image) << c.problem;
  EXPECT_EQ(c.image->pixels, (Bytes8{10, 20, 30, 255, 40, 50, 60, 255}));
}

// Editors do not keep the colour of pixels nobody sees: where both the
// original and the file are fully transparent, the original's colour stays.
TEST(RecordConversion, ThirtyTwoBitKeepsTheColourUnderFullTransparency) {
  const RecordImage original = record_of(kPixelType32Bit, 3, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 50});
  const RecordConversion resaved =
      convert_for_record(picture_of(3, {0, 0, 0, 0, 0, 0, 0, 0, 9, 8, 7, 50}, true), original);
  ASSERT_TRUE(resaved.image) << resaved.problem;
  EXPECT_TRUE(same_record_image(*resaved.image, original));
  // Only where both are transparent: a pixel made visible, or hidden, is the file's.
  const RecordConversion edited =
      convert_for_record(picture_of(3, {0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0}, true), original);
  ASSERT_TRUE(edited.image) << edited.problem;
  EXPECT_EQ(edited.image->pixels, (Bytes8{1, 2, 3, 0, 0, 0, 0, 9, 0, 0, 0, 0}));
}

TEST(RecordConversion, TwentyFourBitTakesOpaquePicturesOnly) {
  // The two pixels take 6 bytes and the row is filled to 8, hence the two closing zeros in the
  // expected pixels.
  const RecordImage original = record_of(kPixelType24Bit, 2, {0, 0, 0, 0, 0, 0});
  const RecordConversion opaque =
      convert_for_record(picture_of(2, {30, 20, 10, 255, 60, 50, 40, 255}, true), original);
  ASSERT_TRUE(opaque.image) << opaque.problem;
  EXPECT_EQ(opaque.image->pixels, (Bytes8{10, 20, 30, 40, 50, 60, 0, 0}));
  // Both pictures say they have alpha, so the pixel values decide: a single 254 is enough for a
  // refusal.
  const RecordConversion clear =
      convert_for_record(picture_of(2, {30, 20, 10, 255, 60, 50, 40, 254}, true), original);
  EXPECT_FALSE(clear.image);
  EXPECT_EQ(clear.problem,
            "has transparency, and the 24-bit image it replaces has none: make every pixel "
            "opaque, or save it without an alpha channel");
}

TEST(RecordConversion, PaletteFileKeepsItsIndicesAndTheOriginalsOtherBytes) {
  const RecordImage original = record_of(kPixelType8Bit, 3, {0, 1, 2}, grey_palette());
  PictureFile edit = picture_of(3, {9, 9, 9, 255, 0, 0, 0, 255, 9, 9, 9, 255}, false);
  edit.palette = {{0, 0, 0, 255}, {9, 9, 9, 255}};  // two entries only
  edit.indices = {1, 0, 1};
  const RecordConversion c = convert_for_record(edit, original);
  ASSERT_TRUE(c.image) << c.problem;
  EXPECT_EQ(c.image->pixels, (Bytes8{1, 0, 1, 0}));
  Bytes8 palette = grey_palette();
  // Entry 0 was already black. Entry 1, at bytes 4 to 6, goes from 1 to 9 while byte 7 stays 0x41,
  // and entries from 2 on, which the file does not have, stay as they were.
  palette[0] = palette[1] = palette[2] = 0;  // entry 0 black, its reserved byte kept
  palette[4] = palette[5] = palette[6] = 9;
  EXPECT_EQ(c.image->palette, palette);
}

// The fourth byte of each palette entry: the file's where its colour table
// holds any that is not 0, otherwise the original's, or 0 in a new record.
TEST(RecordConversion, PaletteFourthBytesComeFromAFileThatHoldsThem) {
  const RecordImage original = record_of(kPixelType8Bit, 2, {0, 1}, grey_palette());
  PictureFile edit = picture_of(2, {0, 0, 0, 255, 9, 9, 9, 255}, false);
  edit.palette = {{0, 0, 0, 255}, {9, 9, 9, 255}};
  edit.indices = {0, 1};
  const Bytes8 no_fourth_bytes = {};
  const Bytes8 zeros = {0, 0};
  const Bytes8 own = {0, 7};
  for (const Bytes8* fourth : {&no_fourth_bytes, &zeros, &own}) {
    edit.palette_fourth_bytes = *fourth;
    const bool owns = fourth == &own;
    const RecordConversion c = convert_for_record(edit, original);
    ASSERT_TRUE(c.image) << c.problem;
    EXPECT_EQ(c.image->palette[3], owns ? 0 : 0x40);
    EXPECT_EQ(c.image->palette[7], owns ? 7 : 0x41);
    EXPECT_EQ(c.image->palette[11], 0x42);  // past the file's entries: the original's
    const RecordConversion made = convert_for_new_record(edit);
    ASSERT_TRUE(made.image) << made.problem;
    EXPECT_EQ(made.image->palette[7], owns ? 7 : 0);
  }
}

// An editor that rebuilt the palette (merging repeated entries, adding the
// new colour) moves indices; each pixel that shows the original's colour
// keeps the original's index, and only the edited one changes.
TEST(RecordConversion, RebuiltPaletteKeepsTheIndicesOfUnchangedPixels) {
  Bytes8 palette = grey_palette();
  palette[4 * 7] = palette[4 * 7 + 1] = palette[4 * 7 + 2] = 5;  // entry 7 repeats entry 5
  const RecordImage original = record_of(kPixelType8Bit, 4, {7, 5, 1, 2}, palette);
  PictureFile edit =
      picture_of(4, {5, 5, 5, 255, 5, 5, 5, 255, 1, 1, 1, 255, 200, 0, 0, 255}, false);
  edit.palette = {{1, 1, 1, 255}, {5, 5, 5, 255}, {200, 0, 0, 255}};
  edit.indices = {1, 1, 0, 2};
  const RecordConversion c = convert_for_record(edit, original);
  ASSERT_TRUE(c.image) << c.problem;
  EXPECT_EQ(c.image->pixels, (Bytes8{7, 5, 1, 8}));
  Bytes8 expected = palette;
  std::copy_n(Bytes8{0, 0, 200, 0}.begin(), 4, expected.begin() + 32);
  EXPECT_EQ(c.image->palette, expected);
}

// A true-colour save of an 8-bit image (24-bit BMP, RGB PNG): each pixel
// keeps its index while its entry has its colour; new colours, in order of
// first appearance, are appended after the last entry the original shows.
TEST(RecordConversion, TrueColourPictureFindsItsPlacesInTheOriginalPalette) {
  Bytes8 palette = grey_palette();
  palette[4 * 7] = palette[4 * 7 + 1] = palette[4 * 7 + 2] = 5;  // entry 7 repeats entry 5
  const RecordImage original = record_of(kPixelType8Bit, 4, {7, 5, 1, 2}, palette);

  // The first two pixels share a colour but had indices 7 and 5. Looking up the colour alone would
  // give both the same index, so the match has to start from the index each pixel had.
  const PictureFile same =
      picture_of(4, {5, 5, 5, 255, 5, 5, 5, 255, 1, 1, 1, 255, 2, 2, 2, 255}, false);
  const RecordConversion unchanged = convert_for_record(same, original);
  ASSERT_TRUE(unchanged.image) << unchanged.problem;
  EXPECT_TRUE(same_record_image(*unchanged.image, original));

  // Colours 1 and 2 gone, two new ones after entry 7; 5 in its place.
  const PictureFile edit =
      picture_of(4, {5, 5, 5, 255, 200, 0, 0, 255, 0, 200, 0, 255, 200, 0, 0, 255}, false);
  const RecordConversion c = convert_for_record(edit, original);
  ASSERT_TRUE(c.image) << c.problem;
  // Pixel 0 keeps 7, the last index in use. Red is new and takes 8, green takes 9, and the second
  // red reuses 8.
  EXPECT_EQ(c.image->pixels, (Bytes8{7, 8, 9, 8}));
  Bytes8 expected = palette;
  // Entry 8 starts at byte 32 and entry 9 at byte 36. An appended entry gets reserved byte 0,
  // replacing the 0x48 or 0x49 that stood there.
  std::copy_n(Bytes8{0, 0, 200, 0}.begin(), 4, expected.begin() + 32);  // blue, green, red
  std::copy_n(Bytes8{0, 200, 0, 0}.begin(), 4, expected.begin() + 36);
  EXPECT_EQ(c.image->palette, expected);
}

// A palette rebuilt in another order shows the same picture.
TEST(RecordConversion, ShowsAsComparesWhatThePixelsShow) {
  const RecordImage original = record_of(kPixelType8Bit, 2, {3, 200}, grey_palette());
  PictureFile reordered = picture_of(2, {3, 3, 3, 255, 200, 200, 200, 255}, false);
  reordered.palette = {{200, 200, 200, 255}, {3, 3, 3, 255}};
  reordered.indices = {1, 0};
  EXPECT_TRUE(shows_as(reordered, original));
  // Only the RGBA bytes change here, not the palette or the indices, so the false answer shows
  // that the comparison follows the RGBA bytes.
  reordered.rgba[0] = 4;
  EXPECT_FALSE(shows_as(reordered, original));
  EXPECT_TRUE(shows_as(picture_of(2, {3, 2, 1, 10, 6, 5, 4, 200}, true), kTranslucent));
  EXPECT_FALSE(shows_as(picture_of(2, {3, 2, 1, 255, 6, 5, 4, 255}, false), kTranslucent));
}

TEST(RecordConversion, MoreThan256ColoursAreCountedAndRefused) {
  Bytes8 rgba;
  for (int i = 0; i < 300; ++i) {
    // The second channel carries the high bits: 256 gives (0, 1) where 0 gave (0, 0). Without it
    // the colours would repeat after 256 and the picture would fit.
    rgba.insert(rgba.end(),
                {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 0, 255});
  }
  const RecordImage original = record_of(kPixelType8Bit, 300, Bytes8(300, 0), grey_palette());
  const RecordConversion c = convert_for_record(picture_of(300, rgba, false), original);
  EXPECT_FALSE(c.image);
  EXPECT_EQ(c.problem,
            "has 300 colours, and the 8-bit image it replaces holds at most 256: reduce it to 256 "
            "colours or fewer (a palette image) and save it again");
}

// A palette leads to 8-bit, alpha to 32-bit and neither to 24-bit. The last picture has just two
// colours, so a low colour count without a palette does not make a record 8-bit.
TEST(RecordConversion, NewRecordsTakeTheTypeThePictureNeeds) {
  PictureFile indexed = picture_of(1, {1, 2, 3, 255}, false);
  indexed.palette = {{1, 2, 3, 255}};
  indexed.indices = {0};
  PictureFile translucent = picture_of(1, {1, 2, 3, 4}, true);
  EXPECT_EQ(convert_for_new_record(indexed).image->pixel_type, kPixelType8Bit);
  EXPECT_EQ(convert_for_new_record(translucent).image->pixel_type, kPixelType32Bit);
  EXPECT_EQ(convert_for_new_record(kOpaqueEdit).image->pixel_type, kPixelType24Bit);
}

}  // namespace
}  // namespace quarvel
