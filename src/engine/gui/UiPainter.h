#pragma once
// Draws rectangles, pictures and text for both GUIs into a Dear ImGui draw list, in screen pixels
// from the top left. Text is drawn exactly as given: Arabic arrives shaped and in display order.
#include <string_view>

#include "engine/gui/Rect.h"
#include "engine/render/TextAnchor.h"
#include "engine/render/Texture.h"

struct ImDrawList;
struct ImFont;

namespace engine {

class GuiSystem;

struct TextStyle {
  float size = 14;  ///< pixels
  bool bold = false;
  Color color;
  TextAnchor anchor = TextAnchor::UpperLeft;
  bool wrap = true;
};

class UiPainter {
 public:
  UiPainter(GuiSystem& gui, ImDrawList* list) : gui_(gui), list_(list) {}

  void fill(const Rect& r, Color color);
  void frame(const Rect& r, Color color, float thickness = 1);
  // A picture (or a flat colour without one), turned by `degrees` clockwise about its centre;
  // uv0 and uv1 pick the part of the picture shown, as fractions from its top left.
  void image(const Rect& r, const Texture* texture, Color tint, Vec2 uv0 = {0, 0}, Vec2 uv1 = {1, 1},
             float degrees = 0);
  void text(const Rect& r, std::string_view text, const TextStyle& style);
  Vec2 measure(std::string_view text, float size, bool bold, float wrapWidth = 0) const;
  void pushClip(const Rect& r);
  void popClip();

 private:
  GuiSystem& gui_;
  ImDrawList* list_;
};

}  // namespace engine
