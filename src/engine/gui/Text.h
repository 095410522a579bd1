#pragma once
// A text in a UI rectangle: font size in canvas units, bold, colour (its alpha fades the text),
// placement by alignment, wrapped at the rectangle's width. Drawn exactly as given.
#include <string>

#include "engine/gui/Graphic.h"
#include "engine/render/TextAnchor.h"

namespace engine {

class Text : public Graphic {
  ENGINE_COMPONENT(Text)
 public:
  Text() { raycastTarget = false; }

  std::string text;
  float fontSize = 14;  ///< canvas units
  bool bold = false;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;

  void draw(UiPainter& painter, const Rect& topLeftRect, float alpha, float scale) const override;
  // Settings: "text", "fontSize", "bold", "alignment" (e.g. "MiddleCenter"), "wrap", "color".
  void configure(const nlohmann::json& settings) override;
};

}  // namespace engine
