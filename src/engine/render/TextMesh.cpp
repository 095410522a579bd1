/*
 * Builds a quad for each visible glyph of a text and hands the mesh to the renderer. Layout
 * happens in pixels at the font library's baked size and is scaled to local units while the quads
 * are made; build then moves the whole block onto its anchor. collect rebuilds only when its key
 * differs from the last one built, while size runs the same build into a throwaway mesh.
 */
#include "engine/render/TextMesh.h"

#include <algorithm>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/render/ContentValues.h"
#include "engine/render/FontLibrary.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TextLayout.h"

namespace engine {

TextAnchor textAnchorFromJson(const nlohmann::json& settings, const char* key, TextAnchor current) {
  // The index of the chosen name is cast straight to the enum, so this list must keep the order of
  // TextAnchor.
  return static_cast<TextAnchor>(choiceFromJson(settings, key,
                                                {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                                 "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"},
                                                static_cast<int>(current)));
}

TextMesh::TextMesh() { material->lit = false; }

// Does the whole layout again on each call, so keep the result rather than asking repeatedly; an
// empty text gives zero too.
Vec2 TextMesh::size() const {
  Mesh scratch;
  Vec2 s{0, 0};
  build(scratch, &s);
  return s;
}

void TextMesh::build(Mesh& mesh, Vec2* blockSize) const {
  mesh.clear();
  FontLibrary& fonts = FontLibrary::shared();
  if (fonts.empty() || text.empty()) return;
  // With characterSize 1, a fontSize of 20 gives an em of 2 units; 0 or less counts as 10 and
  // gives 1.
  const float em = characterSize * (fontSize > 0 ? fontSize : 10) * 0.1f;
  const float baked = fonts.bakedSize();
  const float scale = em / baked;  // world units per pixel of the baked size
  const float lineStep = em * lineSpacing;
  const TextBlock block = layOutText(fonts, text, baked, bold);

  // Each line from x = 0 with its top at y = -i × lineStep, shifted for the alignment; then the
  // block for the anchor.
  const float widest = block.width * scale;
  // The letters face -z, towards a camera that looks along +z.
  const Vec3 n{0, 0, -1};
  for (size_t i = 0; i < block.lines.size(); ++i) {
    const ShapedLine& line = block.lines[i];
    const float width = line.width * scale;
    // With a widest line of 10 and this one 6, centring shifts it by 2 and right alignment by 4.
    const float shift = alignment == TextAlignment::Left ? 0
                        : alignment == TextAlignment::Center ? (widest - width) * 0.5f
                                                             : widest - width;
    // y points up, so the baseline lies the font's ascent below the line's top.
    const float baseline = -static_cast<float>(i) * lineStep - fonts.ascent(baked) * scale;
    for (const PlacedGlyph& g : line.glyphs) {
      const GlyphImage img = fonts.image(g.face, g.glyph);
      if (!img.visible) continue;
      const float x0 = shift + (g.x + img.x0) * scale, x1 = shift + (g.x + img.x1) * scale;
      const float y0 = baseline + (g.y + img.y0) * scale, y1 = baseline + (g.y + img.y1) * scale;
      mesh.addQuad({{x0, y0, 0}, n, {img.u0, img.v0}}, {{x1, y0, 0}, n, {img.u1, img.v0}},
                   {{x1, y1, 0}, n, {img.u1, img.v1}}, {{x0, y1, 0}, n, {img.u0, img.v1}});
    }
  }
  // The last line adds its em, not a full step: three lines with em 1 and lineSpacing 1.5 are 2 ×
  // 1.5 + 1 = 4 tall. The text is not empty here, so there is at least one line and the
  // subtraction can't wrap round.
  const float height = static_cast<float>(block.lines.size() - 1) * lineStep + em;
  // The column or row 0, 1, 2 becomes 0, half or all of the size: MiddleCenter moves a block of 4
  // × 2 left by 2 and up by 1.
  const float ax = anchorColumn(anchor) * 0.5f * widest;
  const float ay = anchorRow(anchor) * 0.5f * height;
  for (auto& v : mesh.vertices) {
    v.position.x -= ax;
    v.position.y += ay;
  }
  if (blockSize) *blockSize = {widest, height};
}

void TextMesh::collect(DrawContext& ctx) {
  auto* render = device().subsystem<RenderSystem>();
  if (!render || !render->hasWindow()) return;
  FontLibrary& fonts = FontLibrary::shared();
  // The atlas generation is part of the key because the mesh holds texture coordinates into the
  // atlas. The colour is left out: it goes through the material below, so changing it needs no
  // rebuild.
  const BuiltKey key{text, characterSize, fontSize, bold, lineSpacing, anchor, alignment, fonts.generation()};
  if (!(key == built_)) {
    build(mesh_, nullptr);
    built_ = key;
  }
  if (mesh_.indices.empty()) return;
  const uintptr_t atlas = render->textureHandle(*fonts.atlas());
  if (!atlas) return;
  material->color = color;
  // The item holds plain pointers to this object's mesh and material, so both must stay alive
  // until it is drawn.
  ctx.items.push_back({&mesh_, transform().localToWorldMatrix(), material.get(), atlas});
}

void TextMesh::configure(const nlohmann::json& s) {
  Renderer::configure(s);
  text = s.value("text", text);
  if (s.contains("color")) color = colorFromJson(s["color"]);
  characterSize = s.value("characterSize", characterSize);
  fontSize = s.value("fontSize", fontSize);
  bold = s.value("bold", bold);
  lineSpacing = s.value("lineSpacing", lineSpacing);
  anchor = textAnchorFromJson(s, "anchor", anchor);
  alignment = static_cast<TextAlignment>(choiceFromJson(s, "alignment", {"left", "center", "right"}, static_cast<int>(alignment)));
}

}  // namespace engine
