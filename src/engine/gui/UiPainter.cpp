#include "engine/gui/UiPainter.h"

#include <cmath>
#include <string>
#include <vector>

#include <imgui.h>

#include "engine/gui/GuiSystem.h"
#include "engine/render/RenderSystem.h"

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
  ImFont* font = gui_.font(bold);
  const ImVec2 s = font->CalcTextSizeA(size, FLT_MAX, wrapWidth, text.data(), text.data() + text.size());
  return {s.x, s.y};
}

void UiPainter::text(const Rect& r, std::string_view text, const TextStyle& style) {
  if (text.empty() || style.color.a <= 0) return;
  ImFont* font = gui_.font(style.bold);
  const float size = style.size;
  const float scale = size / font->FontSize;
  // Break into lines (explicit breaks, then wrapping at the width) so each line can be aligned.
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (style.wrap && r.width > 0) {
      const char* b = line.data();
      const char* e = line.data() + line.size();
      while (b < e) {
        const char* cut = font->CalcWordWrapPositionA(scale, b, e, r.width);
        if (cut <= b) cut = b + 1;
        std::string_view part(b, static_cast<size_t>(cut - b));
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        lines.push_back(part);
        b = cut;
        while (b < e && *b == ' ') ++b;
      }
      if (line.empty()) lines.push_back(line);
    } else {
      lines.push_back(line);
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  const float lineHeight = size;
  const float blockHeight = lineHeight * static_cast<float>(lines.size());
  const int row = anchorRow(style.anchor), column = anchorColumn(style.anchor);
  float y = r.y + (row == 0 ? 0 : row == 1 ? (r.height - blockHeight) * 0.5f : r.height - blockHeight);
  const ImU32 col = toU32(style.color);
  const ImVec4 clip(r.x, r.y, r.xMax(), r.yMax());
  for (std::string_view line : lines) {
    const float w = font->CalcTextSizeA(size, FLT_MAX, 0, line.data(), line.data() + line.size()).x;
    const float x = r.x + (column == 0 ? 0 : column == 1 ? (r.width - w) * 0.5f : r.width - w);
    list_->AddText(font, size, {std::floor(x), std::floor(y)}, col, line.data(), line.data() + line.size(), 0, &clip);
    y += lineHeight;
  }
}

void UiPainter::pushClip(const Rect& r) { list_->PushClipRect({r.x, r.y}, {r.xMax(), r.yMax()}, true); }
void UiPainter::popClip() { list_->PopClipRect(); }

}  // namespace engine
