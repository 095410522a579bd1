#pragma once
// Glyphs of the font the GUI bakes, shared with the world's 3-D text so both draw the same
// letters. Positions are pixels of the baked size, x to the right and y down from the top of the
// line; texture coordinates are into the atlas texture.
#include <cstdint>

namespace engine {

struct Glyph {
  float advance = 0;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  bool visible = false;
};

class GlyphAtlas {
 public:
  virtual ~GlyphAtlas() = default;
  // The glyph for a code point (the font's fallback when it has none).
  virtual const Glyph* find(uint32_t codepoint, bool bold) const = 0;
  virtual float bakedSize() const = 0;   ///< pixels of one em in the atlas
  virtual float lineHeight(bool bold) const = 0;  ///< pixels from one line to the next
  virtual uintptr_t glTexture() const = 0;  ///< 0 until the atlas is on the GPU
};

}  // namespace engine
