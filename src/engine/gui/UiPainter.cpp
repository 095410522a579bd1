/*
 * Turns rectangles, pictures and text into commands on a Dear ImGui draw list. Pictures and text
 * need a texture handle from the RenderSystem, which is asked for only while the GuiSystem says it
 * is drawing: otherwise a picture becomes a flat quad and text is left out. Measuring and drawing
 * text share one layout call, so their sizes agree when size, weight and wrap width match.
 */
#include "engine/gui/UiPainter.h"

#include <cmath>
#include <string>
#include <vector>

#include <imgui.h>

#include "engine/gui/GuiSystem.h"
#include "engine/render/FontLibrary.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TextLayout.h"

namespace engine {

namespace {
ImU32 toU32(Color c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }
}  // namespace

void UiPainter::fill(const Rect& r, Color color) {
  if (color.a <= 0) return;
  list_->AddRectFilled({r.x, r.y}, {r.xMax(), r.yMax()}, toU32(color));
}

void UiPainter::frame(const Rect& r, Color color, float thickness) {
  if (color.a <= 0) return;
  list_->AddRect({r.x, r.y}, {r.xMax(), r.yMax()}, toU32(color), 0, 0, thickness);
}

void UiPainter::image(const Rect& r, const Texture* texture, Color tint, Vec2 uv0, Vec2 uv1, float degrees) {
  if (tint.a <= 0 || r.width <= 0 || r.height <= 0) return;
  const ImU32 col = toU32(tint);
  // Corners clockwise from the top left, turned about the centre (screen y points down, so a
  // positive angle turns clockwise on screen).
  const Vec2 c = r.center();
  const float a = glm::radians(degrees), cs = std::cos(a), sn = std::sin(a);
  // Turns an offset from the centre. For a 100 by 40 picture at 90 degrees the top left offset
  // (-50, -20) becomes (20, -50), the top right of the turned picture.
  auto corner = [&](float dx, float dy) { return ImVec2(c.x + dx * cs - dy * sn, c.y + dx * sn + dy * cs); };
  const float hw = r.width * 0.5f, hh = r.height * 0.5f;
  const ImVec2 p1 = corner(-hw, -hh), p2 = corner(hw, -hh), p3 = corner(hw, hh), p4 = corner(-hw, hh);
  ImTextureID id = nullptr;
  if (texture && gui_.drawing()) id = reinterpret_cast<ImTextureID>(RenderSystem::of(gui_.device()).textureHandle(*texture));
  if (!id) {
    list_->AddQuadFilled(p1, p2, p3, p4, col);
    return;
  }
  // uv0 and uv1 are picture fractions from the top left; the texture's v runs from its bottom.
  list_->AddImageQuad(id, p1, p2, p3, p4, {uv0.x, 1 - uv0.y}, {uv1.x, 1 - uv0.y}, {uv1.x, 1 - uv1.y},
                      {uv0.x, 1 - uv1.y}, col);
}

Vec2 UiPainter::measure(std::string_view text, float size, bool bold, float wrapWidth) const {
  const TextBlock block = layOutText(FontLibrary::shared(), text, size, bold, wrapWidth);
  // Lines are spaced by the font size itself, as in text(): three lines at size 14 measure 42
  // high.
  return {block.width, size * static_cast<float>(block.lines.size())};
}

void UiPainter::text(const Rect& r, std::string_view text, const TextStyle& style) {
  if (text.empty() || style.color.a <= 0 || !gui_.drawing()) return;
  FontLibrary& fonts = FontLibrary::shared();
  const float size = style.size;
  const TextBlock block = layOutText(fonts, text, size, style.bold, style.wrap ? r.width : 0);
  const std::shared_ptr<Texture> atlas = fonts.atlas();
  // Glyph boxes are in units of the baked size; k brings them to the size asked for.
  const float k = size / fonts.bakedSize();
  const float blockHeight = size * static_cast<float>(block.lines.size());
  const int row = anchorRow(style.anchor), column = anchorColumn(style.anchor);
  // Two lines at size 20 make a block 40 high: in a rectangle 100 high it starts 30 down for the
  // middle row and 60 down for the bottom one. A block taller than the rectangle gets a negative
  // offset in those rows, and the clip below cuts it.
  float top = r.y + (row == 0 ? 0 : row == 1 ? (r.height - blockHeight) * 0.5f : r.height - blockHeight);
  const ImU32 col = toU32(style.color);
  std::vector<std::pair<GlyphImage, ImVec2>> quads;  // images and their origins, before the atlas is read
  for (const ShapedLine& line : block.lines) {
    const float x = std::floor(r.x + (column == 0 ? 0 : column == 1 ? (r.width - line.width) * 0.5f : r.width - line.width));
    const float baseline = std::floor(top) + std::round(fonts.ascent(size));
    for (const PlacedGlyph& g : line.glyphs) {
      const GlyphImage img = fonts.image(g.face, g.glyph);
      if (img.visible) quads.push_back({img, ImVec2(x + g.x, baseline - g.y)});
    }
    top += size;
  }
  // The atlas is uploaded after the glyphs of this text are in it.
  const auto id = reinterpret_cast<ImTextureID>(RenderSystem::of(gui_.device()).textureHandle(*atlas));
  if (!id) return;
  list_->PushClipRect({r.x, r.y}, {r.xMax(), r.yMax()}, true);
  list_->PushTextureID(id);
  // Glyph boxes grow upwards from the baseline while the screen's y grows downwards, so y1 gives
  // the upper edge and goes with v1.
  for (const auto& [img, o] : quads)
    list_->AddImage(id, {o.x + img.x0 * k, o.y - img.y1 * k}, {o.x + img.x1 * k, o.y - img.y0 * k}, {img.u0, img.v1},
                    {img.u1, img.v0}, col);
  list_->PopTextureID();
  list_->PopClipRect();
}

// Intersects with the clip already in force, so a nested clip cannot widen it; each call needs its
// popClip().
void UiPainter::pushClip(const Rect& r) { list_->PushClipRect({r.x, r.y}, {r.xMax(), r.yMax()}, true); }
void UiPainter::popClip() { list_->PopClipRect(); }

}  // namespace engine
