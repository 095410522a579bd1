#pragma once
// The fonts every text of the game is drawn with, and the one place glyphs are shaped and placed.
// FreeType opens the faces; HarfBuzz shapes each run of a line on its face and places its glyphs,
// marks included (a mark goes over or under its own base letter, where the font's anchors say).
// The faces form a chain: DejaVu Sans for Latin, Noto Sans Arabic for Arabic, Droid Sans Fallback
// for the scripts beyond them (katakana, CJK); a character takes the first face of the chain that
// has it (Arabic letters try the Arabic face first), and a mark stays on its base letter's face.
//
// Lines arrive in display order, as the strings table and the Arabic shaper give them (Arabic
// already joined and reversed): they are shaped left to right as given, never reordered again.
//
// Glyph images are rasterized once, at the baked size, into one atlas picture shared by the GUI
// and the world's 3-D text; the atlas grows as new glyphs are asked for. One library serves the
// whole process (devices in one test process share it); its calls take a lock.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

// A glyph placed on a line. Pixels at the layout size: x from the line's left end, y up from the
// baseline. The ink box is the glyph's drawn part (y up: y0 its bottom, y1 its top).
struct PlacedGlyph {
  uint32_t face = 0;    ///< index of the face in the library's chain
  uint32_t glyph = 0;   ///< glyph id in that face (0: the face has no glyph for the character)
  uint32_t byteOffset = 0;  ///< where the glyph's character starts in the line (UTF-8 bytes)
  float x = 0, y = 0;   ///< the glyph's origin
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  ///< ink box (empty for spaces)
};

struct ShapedLine {
  std::vector<PlacedGlyph> glyphs;
  float width = 0;  ///< pixels from the line's left end to its pen position at the end
};

// Where a glyph's picture sits in the atlas: texture coordinates (0, 0 the atlas's bottom left)
// and the picture's box around the origin in pixels of the baked size (y up).
struct GlyphImage {
  bool visible = false;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

class FontLibrary {
 public:
  // The process's library, opening the system's fonts on first use.
  static FontLibrary& shared();

  struct FaceFile {
    std::string path;
    bool arabic = false;  ///< tried first for Arabic letters
  };
  // A library on these files (regular and bold chains, in order); missing files are left out.
  FontLibrary(const std::vector<FaceFile>& regular, const std::vector<FaceFile>& bold);
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  bool empty() const;
  // One line (no line feed) shaped at `size` pixels of line height; bold takes the bold chain.
  ShapedLine shape(std::string_view line, float size, bool bold);
  // Pixels from a line's top to its baseline, at `size` pixels of line height.
  float ascent(float size) const;
  // The face a placed glyph came from, by file name ("DejaVuSans.ttf"), for tests and logs.
  std::string faceName(uint32_t face) const;

  float bakedSize() const { return kBakedLineHeight; }
  // The glyph's picture, rasterized into the atlas on first use.
  GlyphImage image(uint32_t face, uint32_t glyph);
  // The atlas of every glyph rasterized so far (updated by image()).
  std::shared_ptr<Texture> atlas();
  // Counts the times the atlas was full and started over (glyph images taken before are stale).
  uint64_t generation() const;

 private:
  static constexpr float kBakedLineHeight = 36;  ///< pixels of line height glyphs are shaped and baked at
  struct Face;
  struct Key {
    std::string text;
    bool bold;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const { return std::hash<std::string>()(k.text) ^ (k.bold ? 0x9e3779b9u : 0); }
  };
  ShapedLine shapeBaked(std::string_view line, bool bold);
  uint32_t chooseFace(const std::vector<uint32_t>& chain, char32_t c, int previous) const;
  bool place(int w, int h, int& x, int& y);

  mutable std::mutex mutex_;
  void* ft_ = nullptr;  // FT_Library
  std::vector<std::unique_ptr<Face>> faces_;
  std::vector<uint32_t> regular_, bold_;  // chains of face indices
  float emPerLine_ = 1;  // the em size of a line of height 1 (from the first face)
  float ascentPerLine_ = 0.8f;
  std::unordered_map<Key, ShapedLine, KeyHash> shaped_;  // at the baked size
  std::unordered_map<uint64_t, GlyphImage> images_;
  std::shared_ptr<Texture> atlas_;
  int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
  uint64_t generation_ = 0;
};

}  // namespace engine
