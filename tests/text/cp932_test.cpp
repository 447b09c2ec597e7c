/*
 * Checks the conversions between CP932 and UTF-8 in both directions, each of which must convert a
 * whole text or leave its output untouched. The decode and encode helpers put a marker into the
 * output first, so that the result shows whether text was appended and whether a failure was taken
 * back. Tables hold chosen texts for either direction, and the last test sends each code that
 * decodes through the encoder and back.
 */
#include "text/cp932.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quarvel {
namespace {

std::string utf8(std::u8string_view text) {
  return std::string(text.begin(), text.end());
}

// Returns only what the decoder appended, without the five bytes of the marker, or nullopt when it
// refused the text.
std::optional<std::string> decode(std::string_view text) {
  std::string out = "kept|";
  if (!append_cp932_as_utf8(text, out)) {
    // Nothing at all may be left behind, not even a decoded beginning.
    EXPECT_EQ(out, "kept|") << testing::PrintToString(std::string(text));
    return std::nullopt;
  }
  // Success must append: an implementation that assigned to `out` would lose the marker.
  EXPECT_EQ(out.substr(0, 5), "kept|");
  return out.substr(5);
}

// A `utf8` of nullopt means that the decoder must refuse the text. That is not the same as an
// empty string, which the Empty row expects from a successful call.
struct Decoding {
  const char* label;
  std::string cp932;
  std::optional<std::string> utf8;
};

// Prints the bytes escaped, because CP932 text is often not valid UTF-8 and would garble the log.
void PrintTo(const Decoding& c, std::ostream* out) {
  *out << testing::PrintToString(c.cp932);
}

class Cp932Test : public testing::TestWithParam<Decoding> {};

TEST_P(Cp932Test, DecodesWholeTextOrNothing) {
  const Decoding& c = GetParam();
  EXPECT_EQ(decode(c.cp932), c.utf8);
}

// The NulByte row gives its length of 3 because a std::string made from the bare literal would end
// at the NUL. In UserDefinedArea the two codes are the ends of the area: ten lead bytes with 188
// second bytes each make 1880 characters, 0x758, so U+E000 runs to U+E757.
INSTANTIATE_TEST_SUITE_P(
    Texts, Cp932Test,
    testing::Values(
        Decoding{"Empty", "", ""}, Decoding{"Ascii", "plain ~\\name.txt", "plain ~\\name.txt"},
        Decoding{"NulByte", std::string("a\0b", 3), std::string("a\0b", 3)},
        // Second bytes 0x5C and 0x7E are part of their character.
        Decoding{"SecondBytesBackslashAndTilde", "\x83\x5C\x95\x5C\x81\x60", utf8(u8"ソ表～")},
        Decoding{"Hiragana", "\x82\xA0\x82\xA2.dat", utf8(u8"あい.dat")},
        Decoding{"HalfWidthKatakana", "\xB1\xB2\xDF\xA1", utf8(u8"ｱｲﾟ｡")},
        Decoding{"IdeographicSpace", "x\x81\x40", utf8(u8"x\u3000")},
        // The user-defined area and the vendor rows decode as well.
        Decoding{"UserDefinedArea", "\xF0\x40\xF9\xFC", utf8(u8"\uE000\uE757")},
        Decoding{"VendorRows", "\xFA\x40\xED\x40\x87\x40", utf8(u8"ⅰ纊①")},
        // ASCII before a failure is taken back too.
        Decoding{"AsciiBeforeAFailure", "abc\x80", std::nullopt},
        Decoding{"ByteA0", "\xA0", std::nullopt}, Decoding{"ByteFD", "\xFD", std::nullopt},
        Decoding{"ByteFE", "\xFE", std::nullopt}, Decoding{"ByteFF", "\xFF", std::nullopt},
        Decoding{"LeadByteAtTheEnd", "\x83", std::nullopt},
        Decoding{"UserAreaLeadAtTheEnd", "ab\xF0", std::nullopt},
        Decoding{"LeadByteBeforeSlash", "\x83/", std::nullopt},
        Decoding{"SecondByte7F", "\x81\x7F", std::nullopt},
        Decoding{"SecondByteFD", "\x81\xFD", std::nullopt},
        Decoding{"UnassignedCode", "\x85\x40", std::nullopt},
        Decoding{"TrailingFF", "\x83\x41\xFF", std::nullopt}),
    [](const testing::TestParamInfo<Decoding>& row) { return std::string(row.param.label); });

// The counterpart of decode for the other direction. It takes the expected result as well, since a
// refusal has two kinds that nullopt alone could not tell apart.
std::optional<std::string> encode(std::string_view text, Utf8ToCp932 expected) {
  std::string out = "kept|";
  const Utf8ToCp932 result = append_utf8_as_cp932(text, out);
  EXPECT_EQ(result, expected) << testing::PrintToString(std::string(text));
  if (result != Utf8ToCp932::converted) {
    // A text such as "café" fails only at its last character, so the encoded "caf" must have been
    // taken back.
    EXPECT_EQ(out, "kept|");
    return std::nullopt;
  }
  return out.substr(5);
}

TEST(Utf8ToCp932Test, EncodesWholeTextOrNothing) {
  // Rows that expect a refusal leave `cp932` empty, and the loop compares it only for converted
  // rows.
  const struct {
    const char* name;
    std::string utf8;
    Utf8ToCp932 result;
    std::string cp932;
  } cases[] = {
      {"ascii", "readme.txt", Utf8ToCp932::converted, "readme.txt"},
      {"kanji", utf8(u8"日本語"), Utf8ToCp932::converted, "\x93\xfa\x96\x7b\x8c\xea"},
      {"second_byte_backslash", utf8(u8"ソ"), Utf8ToCp932::converted, "\x83\x5c"},
      {"half_width_katakana", utf8(u8"ｱ"), Utf8ToCp932::converted, "\xb1"},
      {"yen_sign_is_not_backslash", utf8(u8"¥"), Utf8ToCp932::not_in_cp932, ""},
      {"latin_accent", utf8(u8"café"), Utf8ToCp932::not_in_cp932, ""},
      {"outside_the_basic_plane", utf8(u8"a😀"), Utf8ToCp932::not_in_cp932, ""},
      {"lone_continuation", "a\x80", Utf8ToCp932::not_utf8, ""},
      {"overlong_slash", "\xc0\xaf", Utf8ToCp932::not_utf8, ""},
      {"surrogate", "\xed\xa0\x80", Utf8ToCp932::not_utf8, ""},
      {"cut_sequence", "\xe6\x97", Utf8ToCp932::not_utf8, ""},
      {"cp932_bytes_as_they_are", "\x93\xfa", Utf8ToCp932::not_utf8, ""},
      // A duplicate of a JIS X 0208 character gets the JIS code.
      {"nec_duplicate", utf8(u8"∵"), Utf8ToCp932::converted, "\x81\xe6"},
  };
  for (const auto& c : cases) {
    // Adds the row's name to failures reported inside encode, which knows nothing of the table.
    SCOPED_TRACE(c.name);
    const std::optional<std::string> got = encode(c.utf8, c.result);
    if (c.result == Utf8ToCp932::converted) {
      EXPECT_EQ(got, c.cp932);
    }
  }
}

TEST(Utf8ToCp932Test, EveryCharacterTheDecoderGivesEncodesBackToIt) {
  std::size_t checked = 0;
  for (unsigned lead = 0; lead < 256; ++lead) {
    // Lead bytes below 0x81 stand alone, so the inner loop runs once for them and `trail` goes
    // unused. From 0x81 up each is paired with all 256 second bytes. A half-width katakana lead
    // therefore gives a text of two characters, such as B1 41.
    for (unsigned trail = 0; trail < (lead < 0x81 ? 1u : 256u); ++trail) {
      std::string code(1, static_cast<char>(lead));
      if (lead >= 0x81) code.push_back(static_cast<char>(trail));
      std::string character;
      // The NUL string is built by length, since a comparison with the literal "\0" would be one
      // with an empty string. Codes that the decoder refuses have no character to send back.
      if (code == std::string(1, '\0') || !append_cp932_as_utf8(code, character)) continue;
      std::string back;
      ASSERT_EQ(append_utf8_as_cp932(character, back), Utf8ToCp932::converted)
          << testing::PrintToString(code);
      std::string again;
      // The characters are compared and not the codes: a character with several codes comes back
      // under the first of them, so `back` may rightly differ from `code`.
      ASSERT_TRUE(append_cp932_as_utf8(back, again));
      EXPECT_EQ(again, character) << testing::PrintToString(code);
      ++checked;
    }
  }
  // Refused codes are skipped above, so without this floor a decoder that refused everything would
  // pass.
  EXPECT_GT(checked, 7000u);
}

}  // namespace
}  // namespace quarvel
