/*
 * Turns lines of UTF-8 text into placed glyphs and keeps the glyphs' pictures in one atlas
 * texture. shape splits a line into runs by font face, shapes them with HarfBuzz at one baked
 * size, caches the result and scales a copy; image rasterizes a glyph with FreeType on its first
 * request and returns its box and texture coordinates. One mutex guards the cache, the atlas and
 * the faces' use in both. When the atlas fills up it is cleared and the generation rises, which
 * tells holders of older coordinates to ask again.
 */
#include "engine/render/FontLibrary.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#include <spdlog/spdlog.h>

namespace engine {

namespace {

constexpr int kAtlasSize = 1024;      // pixels each way
constexpr int kPadding = 2;           // empty pixels around each glyph (mipmaps stay apart)
constexpr size_t kMaxShapedLines = 4096;  // shaped lines kept before the cache starts over

FT_Library lib(void* p) { return static_cast<FT_Library>(p); }

// An empty result means none of the paths exists; the constructor then leaves that entry out of
// its chain.
std::string firstExisting(std::initializer_list<const char*> paths) {
  for (const char* p : paths)
    if (std::filesystem::exists(p)) return p;
  return {};
}

// These are the Arabic block, its supplement, Extended-A and the two blocks of presentation forms,
// so text already turned into joined forms counts too.
bool isArabicLetter(char32_t c) {
  return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
         (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// Marks and joiners stay on their base letter's face, so the face's anchors place them.
bool staysWithBase(char32_t c) {
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    // The format category covers the zero width joiner and non-joiner.
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
      return true;
    default:
      return false;
  }
}

// Spaces, digits and punctuation: kept on the face of the text around them when it has them.
bool isNeutral(char32_t c) {
  const hb_script_t script = hb_unicode_script(hb_unicode_funcs_get_default(), c);
  return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED;
}

}  // namespace

// Both handles may be null, as after a failed open. While the constructor sets up, ft alone owns
// the face; once hb exists it owns the face, and ft is only a view of it.
struct FontLibrary::Face {
  std::string path;
  bool arabic = false;
  FT_Face ft = nullptr;
  hb_font_t* hb = nullptr;
  ~Face() {
    if (hb) hb_font_destroy(hb);  // holds the last reference to ft (hb_ft_font_create_referenced)
    else if (ft) FT_Done_Face(ft);
  }
};

// Built on the first call and kept for the process. The order within a chain is the order of
// preference. A bold entry falls back to its regular file, so a missing bold file does not cost
// the script its face.
FontLibrary& FontLibrary::shared() {
  static FontLibrary library(
      {{firstExisting({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}), false},
       {firstExisting({"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf"}), true},
       {firstExisting({"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"}), false}},
      {{firstExisting({"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                       "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}),
        false},
       {firstExisting({"/usr/share/fonts/truetype/noto/NotoSansArabic-Bold.ttf",
                       "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf"}),
        true},
       {firstExisting({"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"}), false}});
  return library;
}

// After a failed start or with no font found, the library stays empty: shape returns lines without
// glyphs and image returns blank pictures.
FontLibrary::FontLibrary(const std::vector<FaceFile>& regular, const std::vector<FaceFile>& bold) {
  FT_Library ft = nullptr;
  if (FT_Init_FreeType(&ft) != 0) {
    spdlog::warn("FreeType did not start; no text is drawn");
    return;
  }
  ft_ = ft;
  // Faces by path, so a file in both chains opens once.
  auto open = [&](const FaceFile& file) -> int {
    if (file.path.empty()) return -1;
    for (size_t i = 0; i < faces_.size(); ++i)
      if (faces_[i]->path == file.path) return static_cast<int>(i);
    auto face = std::make_unique<Face>();
    face->path = file.path;
    face->arabic = file.arabic;
    if (FT_New_Face(ft, file.path.c_str(), 0, &face->ft) != 0) {
      spdlog::warn("Font {} could not be opened; its letters come from the other fonts", file.path);
      face->ft = nullptr;
      return -1;
    }
    faces_.push_back(std::move(face));
    return static_cast<int>(faces_.size() - 1);
  };
  for (const auto& f : regular)
    if (int i = open(f); i >= 0) regular_.push_back(static_cast<uint32_t>(i));
  for (const auto& f : bold)
    if (int i = open(f); i >= 0) bold_.push_back(static_cast<uint32_t>(i));
  // Without any bold face, bold text is drawn with the regular ones.
  if (bold_.empty()) bold_ = regular_;
  if (faces_.empty()) {
    spdlog::warn("No font found (DejaVu Sans, Noto Sans Arabic, Droid Sans Fallback); no text is drawn");
    return;
  }
  // A line is as tall as the first face's ascender to descender; every face takes the same em,
  // so Latin, Arabic and katakana stand the same size beside each other.
  const FT_Face first = faces_[regular_.front()]->ft;
  // FreeType's descender is negative, so the subtraction adds it: 1900 and -500 give 2400 units.
  // With an em of 2048 that makes emPerLine_ about 0.85 and ascentPerLine_ about 0.79.
  const float unitsPerLine = static_cast<float>(first->ascender - first->descender);
  emPerLine_ = unitsPerLine > 0 ? first->units_per_EM / unitsPerLine : 1;
  ascentPerLine_ = unitsPerLine > 0 ? first->ascender / unitsPerLine : 0.8f;
  // FreeType takes sizes in 1/64 points, and at 72 dpi a point is a pixel, hence the 64 here and
  // the 72s below.
  const auto em = static_cast<FT_F26Dot6>(std::lround(kBakedLineHeight * emPerLine_ * 64));
  for (auto& face : faces_) {
    // The size has to be set first, because the HarfBuzz font takes its scale from the face when
    // it is made.
    FT_Set_Char_Size(face->ft, 0, em, 72, 72);
    face->hb = hb_ft_font_create_referenced(face->ft);
    FT_Done_Face(face->ft);  // the HarfBuzz font holds it now
    hb_ft_font_set_load_flags(face->hb, FT_LOAD_NO_HINTING);  // advances that scale with the size
  }
  // White with zero alpha: image writes only alpha, so filtering at a glyph's edge does not mix in
  // a dark colour.
  Bitmap pixels(kAtlasSize, kAtlasSize, Color{1, 1, 1, 0});
  atlas_ = std::make_shared<Texture>(std::move(pixels), "glyph atlas");
}

FontLibrary::~FontLibrary() {
  // The faces go first, since they belong to the FreeType library and must be released while it
  // still exists.
  faces_.clear();
  if (ft_) FT_Done_FreeType(lib(ft_));
}

bool FontLibrary::empty() const { return faces_.empty(); }

float FontLibrary::ascent(float size) const { return size * ascentPerLine_; }

std::string FontLibrary::faceName(uint32_t face) const {
  if (face >= faces_.size()) return {};
  return std::filesystem::path(faces_[face]->path).filename().string();
}

// Picks the face for one character; previous is the face of the character before it, or -1 at the
// start. Marks, joiners and neutral characters stay on that face if it has them, so a space
// between two Arabic words does not split the run. Other characters take the first face in the
// chain that has them.
uint32_t FontLibrary::chooseFace(const std::vector<uint32_t>& chain, char32_t c, int previous) const {
  auto has = [&](uint32_t f) { return FT_Get_Char_Index(faces_[f]->ft, c) != 0; };
  if (previous >= 0 && (staysWithBase(c) || isNeutral(c)) && has(static_cast<uint32_t>(previous)))
    return static_cast<uint32_t>(previous);
  // Arabic letters try the Arabic faces first, even when an earlier general face also has the
  // letter.
  if (isArabicLetter(c))
    for (uint32_t f : chain)
      if (faces_[f]->arabic && has(f)) return f;
  for (uint32_t f : chain)
    if (has(f)) return f;
  // No face has the character, so it stays in the current run and shows as that face's missing
  // glyph.
  return previous >= 0 ? static_cast<uint32_t>(previous) : chain.front();
}

// Works at the baked size and uses the shared faces, so it runs with the mutex held, as shape
// does.
ShapedLine FontLibrary::shapeBaked(std::string_view line, bool bold) {
  ShapedLine out;
  if (faces_.empty() || line.empty()) return out;
  const auto& chain = bold ? bold_ : regular_;
  const int length = static_cast<int>(line.size());

  // The line's characters with their byte offsets, decoded the way HarfBuzz reads them.
  hb_buffer_t* chars = hb_buffer_create();
  hb_buffer_add_utf8(chars, line.data(), length, 0, length);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(chars, &count);
  struct Run {
    uint32_t face;
    unsigned begin, end;  // bytes
  };
  std::vector<Run> runs;
  int previous = -1;
  for (unsigned i = 0; i < count; ++i) {
    const uint32_t face = chooseFace(chain, info[i].codepoint, previous);
    // After hb_buffer_add_utf8 a cluster is a byte offset, and a character ends where the next
    // begins. In "aé" the offsets are 0 and 1 and the length is 3, so é covers bytes 1 to 3.
    const unsigned at = info[i].cluster;
    const unsigned next = i + 1 < count ? info[i + 1].cluster : static_cast<unsigned>(length);
    if (!runs.empty() && runs.back().face == face) runs.back().end = next;
    else runs.push_back({face, at, next});
    previous = static_cast<int>(face);
  }
  hb_buffer_destroy(chars);

  // Each run shaped on its face with the whole line as context, left to right as displayed.
  hb_buffer_t* buffer = hb_buffer_create();
  float pen = 0;
  for (const Run& run : runs) {
    hb_buffer_clear_contents(buffer);
    // Without this level a mark would take the cluster of its base letter, and byteOffset could no
    // longer tell the two apart.
    hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_CHARACTERS);
    // The text outside the run is seen but not shaped, so an Arabic letter at the run's edge can
    // still take its joining form.
    hb_buffer_add_utf8(buffer, line.data(), length, run.begin, static_cast<int>(run.end - run.begin));
    // Set before the guess, which fills in only what is unset: script and language are guessed,
    // while even an Arabic run keeps this direction.
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer);
    Face& face = *faces_[run.face];
    hb_shape(face.hb, buffer, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* gi = hb_buffer_get_glyph_infos(buffer, &n);
    const hb_glyph_position_t* gp = hb_buffer_get_glyph_positions(buffer, &n);
    for (unsigned i = 0; i < n; ++i) {
      PlacedGlyph g;
      g.face = run.face;
      g.glyph = gi[i].codepoint;
      g.byteOffset = gi[i].cluster;
      // Positions come in 1/64 pixels, so 96 is 1.5. The offset moves this glyph alone; the
      // advance added to pen below moves all that follow.
      g.x = pen + gp[i].x_offset / 64.0f;
      g.y = gp[i].y_offset / 64.0f;
      hb_glyph_extents_t e{};
      if (hb_font_get_glyph_extents(face.hb, g.glyph, &e) && e.width != 0 && e.height != 0) {
        g.x0 = g.x + e.x_bearing / 64.0f;
        g.x1 = g.x0 + e.width / 64.0f;
        g.y1 = g.y + e.y_bearing / 64.0f;
        g.y0 = g.y1 + e.height / 64.0f;  // extents' height is negative (downwards)
      } else {
        // A space has no outline: it gets an empty box at its position but stays in the list, so
        // its byte offset and advance are kept.
        g.x0 = g.x1 = g.x;
        g.y0 = g.y1 = g.y;
      }
      out.glyphs.push_back(g);
      pen += gp[i].x_advance / 64.0f;
    }
  }
  hb_buffer_destroy(buffer);
  out.width = pen;
  return out;
}

// The cache key is the text and the weight, not the size, so the same label at two sizes is shaped
// once.
ShapedLine FontLibrary::shape(std::string_view line, float size, bool bold) {
  std::lock_guard lock(mutex_);
  Key key{std::string(line), bold};
  auto it = shaped_.find(key);
  if (it == shaped_.end()) {
    // Dropping everything bounds the memory when texts keep changing, such as counters; lines
    // still in use are shaped again on their next request.
    if (shaped_.size() >= kMaxShapedLines) shaped_.clear();
    it = shaped_.emplace(std::move(key), shapeBaked(line, bold)).first;
  }
  // A copy, because scaling the cached line itself would spoil it for the next request. At half
  // the baked height k is 0.5, and every position and the width are halved.
  ShapedLine out = it->second;
  const float k = size / kBakedLineHeight;
  for (PlacedGlyph& g : out.glyphs) {
    g.x *= k, g.y *= k, g.x0 *= k, g.x1 *= k, g.y0 *= k, g.y1 *= k;
  }
  out.width *= k;
  return out;
}

// Packs boxes left to right on shelves as tall as their tallest box. Boxes of 30 by 20 and 40 by
// 35 go to (0, 0) and (30, 0); the first one that no longer fits across starts a new shelf at y
// 35. On false, x and y are left unchanged.
bool FontLibrary::place(int w, int h, int& x, int& y) {
  if (shelfX_ + w > kAtlasSize) {
    shelfX_ = 0;
    shelfY_ += shelfHeight_;
    shelfHeight_ = 0;
  }
  if (shelfY_ + h > kAtlasSize || w > kAtlasSize) return false;
  x = shelfX_;
  y = shelfY_;
  shelfX_ += w;
  shelfHeight_ = std::max(shelfHeight_, h);
  return true;
}

GlyphImage FontLibrary::image(uint32_t face, uint32_t glyph) {
  std::lock_guard lock(mutex_);
  if (face >= faces_.size()) return {};
  // The face fills the upper 32 bits and the glyph the lower, so equal glyph numbers of different
  // faces do not collide.
  const uint64_t key = (static_cast<uint64_t>(face) << 32) | glyph;
  if (auto it = images_.find(key); it != images_.end()) return it->second;
  GlyphImage img;
  FT_Face ft = hb_ft_font_get_face(faces_[face]->hb);
  // A glyph that fails to load, or has no pixels, is cached as not visible too and is not tried
  // again until the atlas starts over.
  if (FT_Load_Glyph(ft, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
    const FT_Bitmap& bm = ft->glyph->bitmap;
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    int ax = 0, ay = 0;
    // The padding counts on both sides: a glyph 10 pixels wide takes 14.
    if (w > 0 && h > 0 && !place(w + 2 * kPadding, h + 2 * kPadding, ax, ay)) {
      // Full: start a fresh atlas (the glyphs drawn from now on are rasterized again).
      spdlog::info("The glyph atlas is full; starting it over");
      // The stored coordinates point into the old atlas, so they must go together with its pixels.
      images_.clear();
      ++generation_;
      shelfX_ = shelfY_ = shelfHeight_ = 0;
      Bitmap cleared(kAtlasSize, kAtlasSize, Color{1, 1, 1, 0});
      atlas_->setBitmap(std::move(cleared));
      place(w + 2 * kPadding, h + 2 * kPadding, ax, ay);
    }
    if (w > 0 && h > 0) {
      Bitmap& pixels = atlas_->changePixels();
      for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
          // Rows are stepped by pitch, which can be larger than the width.
          const uint8_t a = bm.buffer[row * bm.pitch + col];
          pixels.rgba[(static_cast<size_t>(ay + kPadding + row) * kAtlasSize + ax + kPadding + col) * 4 + 3] = a;
        }
      img.visible = true;
      // The box is in baked pixels relative to the pen on the baseline, with y upwards, so
      // bitmap_top is the upper edge.
      img.x0 = static_cast<float>(ft->glyph->bitmap_left);
      img.x1 = img.x0 + static_cast<float>(w);
      img.y1 = static_cast<float>(ft->glyph->bitmap_top);
      img.y0 = img.y1 - static_cast<float>(h);
      // Texture coordinate v runs from the atlas's bottom; its rows are stored from the top.
      const float size = kAtlasSize;
      // For a glyph 10 wide placed at ax 0, u runs from 2/1024 to 12/1024, leaving the padding
      // out. v1 belongs to the top edge y1, and v0 to the bottom.
      img.u0 = static_cast<float>(ax + kPadding) / size;
      img.u1 = static_cast<float>(ax + kPadding + w) / size;
      img.v1 = 1 - static_cast<float>(ay + kPadding) / size;
      img.v0 = 1 - static_cast<float>(ay + kPadding + h) / size;
    }
  }
  images_[key] = img;
  return img;
}

// Coordinates taken from image under a lower number may now show another glyph or nothing, so
// compare before reusing them.
uint64_t FontLibrary::generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

// Starting over replaces the bitmap inside this texture, not the texture, so a pointer kept by a
// caller stays the current atlas.
std::shared_ptr<Texture> FontLibrary::atlas() {
  std::lock_guard lock(mutex_);
  return atlas_;
}

}  // namespace engine

