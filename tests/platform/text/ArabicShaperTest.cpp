#include "platform/text/ArabicShaper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::text::ArabicShaper;

namespace {

// Code points of a UTF-8 text, to compare shaped output letter by letter.
std::u32string codePoints(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
    char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += c;
    i += n;
  }
  return out;
}

bool isBaseArabicLetter(char32_t c) { return c >= 0x0621 && c <= 0x064A; }

struct ShapeCase {
  const char* name;
  std::string input;
  std::u32string expected;
};

class ArabicShaperTestShapes : public ::testing::TestWithParam<ShapeCase> {};

// Joined forms, the lam-alef ligature and right-to-left order, through both entry points.
TEST_P(ArabicShaperTestShapes, ShapesToDisplayForm) {
  const auto& c = GetParam();
  EXPECT_EQ(codePoints(ArabicShaper::reshapeSentence(c.input)), c.expected) << c.name;
  EXPECT_EQ(codePoints(ArabicShaper::fix(c.input)), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    ArabicShaperTest, ArabicShaperTestShapes,
    ::testing::Values(
        // lam + alef alone: the isolated ligature, one glyph
        ShapeCase{"lamAlef", "لا", U"\uFEFB"},
        // seen initial, lam-alef final (the lam joins the seen), meem isolated; reversed
        ShapeCase{"salam", "سلام", U"\uFEE1\uFEFC\uFEB3"},
        // brackets around a right-to-left word are mirrored when the run is reversed
        ShapeCase{"brackets", "(سلام)", U"(\uFEE1\uFEFC\uFEB3)"},
        // a Latin word inside Arabic keeps its own order and sits where the reading puts it; dal and
        // reh do not join the letter after them, so that letter starts a new joined group
        ShapeCase{"mixed", "يرجى تحديث Brakora", U"Brakora \uFE9A\uFEF3\uFEAA\uFEA4\uFE97 \uFEF0\uFE9F\uFEAE\uFEF3"},
        // the space on each side of a short word stays on each side
        ShapeCase{"spaced", " لا ", U" \uFEFB "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArabicShaperTest, TextWithoutRightToLeftLettersPassesByteForByte) {
  const std::vector<std::string> texts = {"", " ", "  ", "VISIT BRAKORA ON", "Brakora ", "GT86 ハチロク", " Hilux",
                              "a, \"b\"\r", "x\ny\n", std::string("bad \xff\xfe utf8"), "Zilla (2017) 12%"};
  for (const std::string& s : texts) {
    EXPECT_EQ(ArabicShaper::reshapeSentence(s), s);
    EXPECT_EQ(ArabicShaper::fix(s), s);
  }
}

TEST(ArabicShaperTest, WholeStringFixOptions) {
  // Hindu digits: 0-9 become Arabic-Indic and keep their left-to-right order inside Arabic.
  const std::string withDigits = ArabicShaper::fix("رقم 12", true, true);
  EXPECT_NE(withDigits.find("١٢"), std::string::npos) << withDigits;
  EXPECT_NE(ArabicShaper::fix("رقم 12").find("12"), std::string::npos);
  EXPECT_EQ(ArabicShaper::fix("Level 7", true, true), "Level ٧");

  // Diacritics: dropped on request (the letters then shape as if they were never there), kept
  // by default.
  const std::string marked = "مَرْحَبًا";
  EXPECT_EQ(ArabicShaper::fix(marked, false), ArabicShaper::fix("مرحبا"));
  EXPECT_NE(ArabicShaper::fix(marked).find("\u064E"), std::string::npos);
  EXPECT_NE(ArabicShaper::reshapeSentence(marked).find("\u064E"), std::string::npos);
}

TEST(ArabicShaperTest, WholeStringTakesOneDirectionLineByLineTakesEach) {
  const std::string text = "سلام\nhello!";
  // Each line is its own paragraph: the Latin line is left to right and untouched.
  EXPECT_EQ(codePoints(ArabicShaper::reshapeSentence(text)), U"\uFEE1\uFEFC\uFEB3\nhello!");
  // One paragraph, right to left from its first letter: the final "!" goes to the line's left.
  EXPECT_EQ(codePoints(ArabicShaper::fix(text)), U"\uFEE1\uFEFC\uFEB3\n!hello");
  // A line ending in CR keeps the CR at its end.
  EXPECT_EQ(codePoints(ArabicShaper::reshapeSentence("لا\r\nok")), U"\uFEFB\r\nok");
}

TEST(ArabicShaperTest, EveryArabicLetterLeavesInPresentationForm) {
  // All letters of the alphabet in one word and as single letters: nothing is left in its
  // logical (unshaped) form, and nothing is lost.
  const std::string alphabet = "ابتثجحخدذرزسشصضطظعغفقكلمنهوي";
  for (const std::string& s : std::vector<std::string>{alphabet, std::string("ا ب ت ث ج ح خ د ذ ر ز س ش ص ض ط ظ ع غ ف ق ك ل م ن ه و ي")}) {
    const auto shaped = codePoints(ArabicShaper::reshapeSentence(s));
    for (char32_t c : shaped) EXPECT_FALSE(isBaseArabicLetter(c)) << std::hex << static_cast<unsigned>(c);
    EXPECT_EQ(shaped.size(), codePoints(s).size());
  }
}

TEST(ArabicShaperTest, BrokenUtf8InArabicTextIsReplacedNotFatal) {
  const std::string s = std::string("سلام \xC3 \xE2\x82 ") + "\xF0\x9F\x98\x80";
  const auto shaped = codePoints(ArabicShaper::reshapeSentence(s));
  EXPECT_NE(shaped.find(U'\uFFFD'), std::u32string::npos);
  EXPECT_NE(shaped.find(U'\U0001F600'), std::u32string::npos);
}

}  // namespace
