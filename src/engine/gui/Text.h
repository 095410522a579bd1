#pragma once
// A text in a UI rectangle: font size in canvas units, bold, colour (its alpha fades the text),
// placement by alignment, wrapped at the rectangle's width. Drawn exactly as given; with clip, what
// runs past the rectangle is cut off (text from outside, whose length the layout cannot know).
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
  bool clip = false;

  void draw(UiPainter& painter, const Rect& topLeftRect, float alpha, float scale) const override;
  // Settings: "text", "fontSize", "bold", "alignment" (e.g. "MiddleCenter"), "wrap", "clip", "color".
  void configure(const nlohmann::json& settings) override;
};

}  // namespace engine
