/*
 * Compares names through their folded keys: two names count as one file exactly when fold_case
 * gives equal strings for them. A table of name pairs goes through one parameterized test, and a
 * separate test pins the exact bytes of a key whose input mixes letters with malformed UTF-8.
 */
#include "text/case_folding.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvel {
namespace {

// A u8 literal has char8_t elements, from which std::string cannot be built directly, so the bytes
// are copied one by one.
std::string utf8(std::u8string_view text) {
  return std::string(text.begin(), text.end());
}

struct FoldCase {
  const char* label;
  std::string a;
  std::string b;
  bool one_name;  // whether a host that ignores case takes them for one
};

void PrintTo(const FoldCase& c, std::ostream* out) {
  *out << c.label;
}

class FoldCaseTest : public testing::TestWithParam<FoldCase> {};

TEST_P(FoldCaseTest, NamesOneFileWhereAHostIgnoringCaseWould) {
  const FoldCase& c = GetParam();
  // Comparing the equality itself with `one_name` lets the same line catch pairs wrongly joined
  // and pairs wrongly kept apart.
  EXPECT_EQ(fold_case(c.a) == fold_case(c.b), c.one_name)
      << fold_case(c.a) << " / " << fold_case(c.b);
}

// The labels become test names, so each must be unique and made of ASCII letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Names, FoldCaseTest,
    testing::Values(FoldCase{"Ascii", "Pic/Readme.TXT", "pic/rEADME.txt", true},
                    FoldCase{"AsciiLettersOnly", "a_1[", "A_1{", false},
                    FoldCase{"FullWidthLatin", utf8(u8"ａｂ"), utf8(u8"ＡＢ"), true},
                    FoldCase{"Greek", utf8(u8"αω"), utf8(u8"ΑΩ"), true},
                    FoldCase{"GreekFinalSigma", utf8(u8"ς"), utf8(u8"Σ"), true},
                    FoldCase{"Cyrillic", utf8(u8"яблоко"), utf8(u8"ЯБЛОКО"), true},
                    FoldCase{"LatinWithAccents", utf8(u8"àé"), utf8(u8"ÀÉ"), true},
                    FoldCase{"KelvinSignAndK", utf8(u8"\u212A"), "k", true},
                    FoldCase{"LongSAndS", utf8(u8"\u017F"), "S", true},
                    FoldCase{"AccentsAreNotLetters", utf8(u8"ä"), "a", false},
                    FoldCase{"SharpSIsNotTwoLetters", utf8(u8"ß"), "ss", false},
                    FoldCase{"Kana", utf8(u8"ア"), utf8(u8"あ"), false},
                    // Windows folds code units, and never the halves of a pair.
                    FoldCase{"BeyondTheBasicPlaneStays", utf8(u8"\U00010428"), utf8(u8"\U00010400"),
                             false},
                    // Bytes that are no UTF-8 (a POSIX host's undecodable names) stay bytes.
                    FoldCase{"BytesThatAreNoUtf8", "\x80\xe0", "\x80\xc0", false},
                    FoldCase{"CutCharacter", "\xce", "\xce", true}),
    [](const testing::TestParamInfo<FoldCase>& row) { return std::string(row.param.label); });

TEST(FoldCaseTest, BytesThatAreNoUtf8AreKeptAsTheyAre) {
  // CE B1, a small alpha, becomes CE 91, the capital, while the lone 80, the encoded surrogate ED
  // A0 80 and the final C0 pass through.
  EXPECT_EQ(fold_case("a\x80\xce\xb1\xed\xa0\x80\xc0"), "A\x80\xce\x91\xed\xa0\x80\xc0");
}

}  // namespace
}  // namespace quarvel
