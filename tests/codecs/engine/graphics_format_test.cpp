// What a record's pixel type and method bytes mean, and how the lister names
// them: the known values by name, any other as unknown with its number.
#include "codecs/engine/graphics_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace quarvel {
namespace {

// Checks the lookup in both directions: header byte to type, and bytes per pixel back to the
// header byte.
TEST(GraphicsFormat, PixelTypesByTheirHeaderByte) {
  struct Case {
    std::uint8_t value;
    std::optional<std::uint32_t> bytes_per_pixel;
    std::size_t palette_bytes;
    std::string text;
  };
  // The 8-bit type carries 1024 palette bytes, 256 colours of 4 bytes each. The 0 in the unknown
  // rows is not compared.
  for (const Case& c :
       {Case{0, 4, 0, "32-bit"}, Case{1, 3, 0, "24-bit"}, Case{2, 1, 1024, "8-bit"},
        Case{3, std::nullopt, 0, "unknown (3)"}, Case{255, std::nullopt, 0, "unknown (255)"}}) {
    SCOPED_TRACE(int{c.value});
    EXPECT_EQ(bytes_per_pixel_of(c.value), c.bytes_per_pixel);
    EXPECT_EQ(pixel_type_text(c.value), c.text);
    // An unknown type has no entry to look into, so only its text and its missing size are
    // checked.
    if (c.bytes_per_pixel) {
      EXPECT_EQ(pixel_type_of(c.value)->palette_bytes, c.palette_bytes);
      EXPECT_EQ(pixel_type_with(*c.bytes_per_pixel)->value, c.value);
    }
  }
  // No type has 2 bytes per pixel, so the reverse lookup finds nothing.
  EXPECT_FALSE(pixel_type_with(2));
}

TEST(GraphicsFormat, MethodsByTheirHeaderByte) {
  struct Case {
    std::uint8_t value;
    std::optional<PlaneCompression> method;
    std::string text;
  };
  // 3 is the first value past the known methods, and 200 lies far beyond them.
  for (const Case& c :
       {Case{0, PlaneCompression::stored, "stored"},
        Case{1, PlaneCompression::run_length, "run-length"},
        Case{2, PlaneCompression::back_reference, "back-reference"},
        Case{3, std::nullopt, "unknown (3)"}, Case{200, std::nullopt, "unknown (200)"}}) {
    SCOPED_TRACE(int{c.value});
    EXPECT_EQ(plane_method_of(c.value), c.method);
    EXPECT_EQ(plane_method_text(c.value), c.text);
  }
}

}  // namespace
}  // namespace quarvel
