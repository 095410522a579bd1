// Glyph placement of the texts the game shows: Arabic marks over (or under) their own letters,
// katakana from the fallback font, and wrapped paragraphs that start where their reader starts.
// The Arabic lines are in display form, as the strings table and the Arabic shaper give them
// (joined presentation forms, right-to-left runs reversed, each mark after its letter).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/Utf8.h"
#include "engine/render/FontLibrary.h"
#include "engine/render/TextLayout.h"

using namespace engine;

namespace {

std::string text(std::u32string_view cps) { return utf8::encode(cps); }

// The code point a glyph came from.
char32_t source(const std::string& line, const PlacedGlyph& g) {
  return utf8::decode(std::string_view(line).substr(g.byteOffset)).front();
}

float centreX(const PlacedGlyph& g) { return (g.x0 + g.x1) * 0.5f; }
bool hasInk(const PlacedGlyph& g) { return g.x1 > g.x0 && g.y1 > g.y0; }

struct Mark {
  char32_t mark;
  char32_t base;  ///< the presentation form of the letter it belongs to
  bool above;
};

struct MarkCase {
  const char* what;
  std::u32string display;
  std::vector<Mark> marks;
};

}  // namespace

class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (fonts.empty()) FAIL() << "no fonts: ./run installs fonts-dejavu-core, fonts-noto-core and fonts-droid-fallback";
  }
  FontLibrary& fonts = FontLibrary::shared();
};

TEST_F(TextLayoutTest, EachMarkSitsOverItsOwnLetter) {
  const MarkCase cases[] = {
      // The first tutorial card's title: damma on the qaf, shadda on the hah.
      {"qud wa fahhit", U"\uFEC2\uFEA4\u0651\uFED3\uFEED \uFEAA\uFED7\u064F",
       {{0x0651, 0xFEA4, true}, {0x064F, 0xFED7, true}}},
      // Kasras under their letters, a sukun over the seen.
      {"bismi", U"\uFEE2\u0650\uFEB4\u0652\uFE91\u0650",
       {{0x0650, 0xFEE2, false}, {0x0652, 0xFEB4, true}, {0x0650, 0xFE91, false}}},
      // Fathas, a sukun and a tanween, one on each of five letters.
      {"marhaban", U"\uFE8E\uFE92\u064B\uFEA3\u064E\uFEAE\u0652\uFEE3\u064E",
       {{0x064B, 0xFE92, true}, {0x064E, 0xFEA3, true}, {0x0652, 0xFEAE, true}, {0x064E, 0xFEE3, true}}},
      // A shadda on a medial yeh between two joined letters.
      {"sayyara", U"\uFE93\uFEAD\uFE8E\uFEF4\u0651\uFEB3", {{0x0651, 0xFEF4, true}}},
  };
  for (const MarkCase& c : cases) {
    for (float size : {18.0f, 48.0f}) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(static_cast<int>(size)) + " px");
      const std::string line = text(c.display);
      const ShapedLine shaped = fonts.shape(line, size, false);
      std::vector<PlacedGlyph> letters;
      for (const PlacedGlyph& g : shaped.glyphs) {
        EXPECT_NE(g.glyph, 0u) << "a glyph for U+" << std::hex << static_cast<uint32_t>(source(line, g));
        if (hasInk(g) && !std::count_if(c.marks.begin(), c.marks.end(), [&](const Mark& m) { return m.mark == source(line, g); }))
          letters.push_back(g);
      }
      for (const Mark& m : c.marks) {
        // The mark's glyph is the one whose character follows a character of its letter (the
        // display form keeps each mark right after its letter).
        const PlacedGlyph* mark = nullptr;
        const PlacedGlyph* base = nullptr;
        for (const PlacedGlyph& g : shaped.glyphs) {
          if (source(line, g) != m.mark) continue;
          for (const PlacedGlyph& b : shaped.glyphs)
            if (source(line, b) == m.base && b.byteOffset < g.byteOffset &&
                utf8::decode(std::string_view(line).substr(b.byteOffset, g.byteOffset - b.byteOffset)).size() == 1) {
              mark = &g;
              base = &b;
            }
        }
        ASSERT_NE(base, nullptr);
        ASSERT_NE(mark, nullptr) << "mark U+" << std::hex << static_cast<uint32_t>(m.mark);
        ASSERT_TRUE(hasInk(*mark));
        const float x = centreX(*mark);
        EXPECT_GE(x, base->x0) << "the mark's middle lies over its letter";
        EXPECT_LE(x, base->x1) << "the mark's middle lies over its letter";
        // Of all the letters, its own is the one whose middle is nearest.
        const PlacedGlyph* nearest = &letters.front();
        for (const PlacedGlyph& l : letters)
          if (std::abs(centreX(l) - x) < std::abs(centreX(*nearest) - x)) nearest = &l;
        EXPECT_EQ(source(line, *nearest), m.base);
        const float tolerance = size * 0.05f;
        if (m.above) {
          EXPECT_GE(mark->y0, base->y1 - size * 0.25f) << "above the letter";
        } else {
          EXPECT_LE(mark->y1, tolerance) << "below the letter, under the baseline";
        }
      }
    }
  }
}

TEST_F(TextLayoutTest, WithoutDiacriticsTheLettersStandAsTheyDoWithThem) {
  // The title with and without its marks: the same letters in the same places.
  const std::string with = text(U"\uFEC2\uFEA4\u0651\uFED3\uFEED \uFEAA\uFED7\u064F");
  const std::string without = text(U"\uFEC2\uFEA4\uFED3\uFEED \uFEAA\uFED7");
  const ShapedLine a = fonts.shape(with, 36, false), b = fonts.shape(without, 36, false);
  std::vector<PlacedGlyph> letters;
  for (const PlacedGlyph& g : a.glyphs)
    if (source(with, g) != 0x0651 && source(with, g) != 0x064F) letters.push_back(g);
  ASSERT_EQ(letters.size(), b.glyphs.size());
  for (size_t i = 0; i < letters.size(); ++i) {
    EXPECT_EQ(letters[i].glyph, b.glyphs[i].glyph);
    EXPECT_NEAR(letters[i].x, b.glyphs[i].x, 0.01f);
  }
  EXPECT_NEAR(a.width, b.width, 0.01f) << "marks take no room of their own";
}

TEST_F(TextLayoutTest, AKatakanaNameDrawsFromTheFallbackFont) {
  const std::string name = "GT86 ハチロク";
  const ShapedLine shaped = fonts.shape(name, 36, false);
  ASSERT_EQ(shaped.glyphs.size(), 9u);
  float right = -1e9f;
  for (const PlacedGlyph& g : shaped.glyphs) {
    const char32_t c = source(name, g);
    SCOPED_TRACE("U+" + std::to_string(static_cast<uint32_t>(c)));
    EXPECT_NE(g.glyph, 0u) << "not the missing-glyph box";
    if (c == ' ') continue;
    EXPECT_TRUE(hasInk(g));
    EXPECT_GE(g.x0, right - 1) << "each letter right of the one before";
    right = g.x1;
    const bool kana = c >= 0x30A0 && c <= 0x30FF;
    EXPECT_EQ(fonts.faceName(g.face), kana ? "DroidSansFallbackFull.ttf" : "DejaVuSans.ttf");
  }
  // The same glyphs in bold, where the fallback font has no bold face.
  for (const PlacedGlyph& g : fonts.shape(name, 36, true).glyphs) EXPECT_NE(g.glyph, 0u);
}

TEST_F(TextLayoutTest, AWrappedParagraphStartsWhereItsReaderStarts) {
  // "one two three" in English reads from the left; the same three words in Arabic, in display
  // order, read from the right: the first line holds the first words either way.
  struct Case {
    const char* what;
    std::string paragraph;
    std::string firstLine, secondLine;
  };
  const std::string w1 = text(U"\uFEA9\uFEA3\uFE8D"), w2 = text(U"\uFEE5\uFEE8\uFE8B\uFE8D"),
                    w3 = text(U"\uFEEA\uFEB2\uFEFC\uFEC0");
  const Case cases[] = {
      {"left to right", "one two three", "one two", "three"},
      // Logical order w3 w2 w1 (w3 is read first): display order is w1 w2 w3 from the left.
      {"right to left", w1 + " " + w2 + " " + w3, w2 + " " + w3, w1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float width = fonts.shape(c.firstLine, 20, false).width + 1;
    const TextBlock block = layOutText(fonts, c.paragraph, 20, false, width);
    ASSERT_EQ(block.lines.size(), 2u);
    auto glyphs = [](const ShapedLine& l) {
      std::vector<uint32_t> ids;
      for (const PlacedGlyph& g : l.glyphs) ids.push_back(g.glyph);
      return ids;
    };
    EXPECT_EQ(glyphs(block.lines[0]), glyphs(fonts.shape(c.firstLine, 20, false)));
    EXPECT_EQ(glyphs(block.lines[1]), glyphs(fonts.shape(c.secondLine, 20, false)));
  }
  EXPECT_EQ(layOutText(fonts, "a\nb", 20, false).lines.size(), 2u) << "line feeds break lines";
  EXPECT_EQ(layOutText(fonts, "unbreakable", 20, false, 5).lines.size(), 1u) << "a word wider than the width";
}
