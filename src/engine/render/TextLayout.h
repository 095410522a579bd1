#pragma once
// A block of text laid out in lines, for the GUI and the world's 3-D text alike: broken at its
// line feeds and, given a width, between words so that no line is wider (a single word wider than
// the width keeps a line of its own). Each line is shaped by the font library.
//
// Text arrives in display order, so a paragraph that reads right to left (in display order its
// last strong letter is Arabic or Hebrew, since its logical start is at the right) fills its lines
// from its right end: its first line holds its first words, as a reader expects.
#include <string_view>
#include <vector>

#include "engine/render/FontLibrary.h"

namespace engine {

struct TextBlock {
  std::vector<ShapedLine> lines;  ///< top line first
  float width = 0;                ///< the widest line (pixels at the layout size)
};

TextBlock layOutText(FontLibrary& fonts, std::string_view text, float size, bool bold, float wrapWidth = 0);

// Whether a line in display order reads right to left.
bool readsRightToLeft(std::string_view line);

}  // namespace engine
