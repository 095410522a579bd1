#include "engine/render/TextMesh.h"

#include <algorithm>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/base/Utf8.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/render/ContentValues.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/render/RenderSystem.h"

namespace engine {

TextAnchor textAnchorFromJson(const nlohmann::json& settings, const char* key, TextAnchor current) {
  return static_cast<TextAnchor>(choiceFromJson(settings, key,
                                                {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                                 "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"},
                                                static_cast<int>(current)));
}

TextMesh::TextMesh() { material->lit = false; }

Vec2 TextMesh::size() const {
  Mesh scratch;
  Vec2 s{0, 0};
  build(scratch, &s);
  return s;
}

void TextMesh::build(Mesh& mesh, Vec2* blockSize) const {
  mesh.clear();
  auto* render = device().subsystem<RenderSystem>();
  const GlyphAtlas* atlas = render ? render->glyphAtlas() : nullptr;
  if (!atlas || text.empty()) return;
  const float em = characterSize * (fontSize > 0 ? fontSize : 10) * 0.1f;
  const float scale = em / atlas->bakedSize();
  const float lineStep = atlas->lineHeight(bold) * scale * lineSpacing;

  // Lay out each line from x = 0, then shift lines for the alignment and the block for the anchor.
  struct Line {
    size_t firstVertex;
    float width;
  };
  std::vector<Line> lines;
  float y = 0, widest = 0, penX = 0;
  lines.push_back({0, 0});
  for (char32_t cp : utf8::decode(text)) {
    if (cp == '\n') {
      lines.back().width = penX;
      widest = std::max(widest, penX);
      penX = 0;
      y -= lineStep;
      lines.push_back({mesh.vertices.size(), 0});
      continue;
    }
    const Glyph* g = atlas->find(cp, bold);
    if (!g) continue;
    if (g->visible) {
      const Vec3 n{0, 0, -1};
      const float x0 = penX + g->x0 * scale, x1 = penX + g->x1 * scale;
      const float y0 = y - g->y0 * scale, y1 = y - g->y1 * scale;
      mesh.addQuad({{x0, y1, 0}, n, {g->u0, g->v1}}, {{x1, y1, 0}, n, {g->u1, g->v1}}, {{x1, y0, 0}, n, {g->u1, g->v0}},
                   {{x0, y0, 0}, n, {g->u0, g->v0}});
    }
    penX += g->advance * scale;
  }
  lines.back().width = penX;
  widest = std::max(widest, penX);
  const float height = -y + lineStep;

  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t end = i + 1 < lines.size() ? lines[i + 1].firstVertex : mesh.vertices.size();
    const float shift = alignment == TextAlignment::Left ? 0
                        : alignment == TextAlignment::Center ? (widest - lines[i].width) * 0.5f
                                                             : widest - lines[i].width;
    for (size_t v = lines[i].firstVertex; v < end; ++v) mesh.vertices[v].position.x += shift;
  }
  const float ax = anchorColumn(anchor) * 0.5f * widest;
  const float ay = anchorRow(anchor) * 0.5f * height;
  for (auto& v : mesh.vertices) {
    v.position.x -= ax;
    v.position.y += ay;
  }
  if (blockSize) *blockSize = {widest, height};
}

void TextMesh::collect(DrawContext& ctx) {
  build(mesh_, nullptr);
  auto* render = device().subsystem<RenderSystem>();
  const GlyphAtlas* atlas = render ? render->glyphAtlas() : nullptr;
  if (mesh_.indices.empty() || !atlas || !atlas->glTexture()) return;
  material->color = color;
  ctx.items.push_back({&mesh_, transform().localToWorldMatrix(), material.get(), atlas->glTexture()});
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
