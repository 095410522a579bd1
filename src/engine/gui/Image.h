#pragma once
// A picture (or a flat colour without a sprite) filling its rectangle. A filled image shows only
// fillAmount (0..1) of itself, cut horizontally from the left or vertically from the bottom
// (fillOrigin 1: from the right or the top), as gauges do.
#include <memory>

#include "engine/gui/Graphic.h"

namespace engine {

class Image : public Graphic {
  ENGINE_COMPONENT(Image)
 public:
  enum class Type { Simple, Filled };
  enum class FillMethod { Horizontal, Vertical };

  std::shared_ptr<Texture> sprite;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;
  float fillAmount = 1;

  void draw(UiPainter& painter, const Rect& topLeftRect, float alpha, float scale) const override;
  // Settings: "color", "sprite" (content PNG), "raycastTarget", "filled": true, "fillMethod":
  // "horizontal" | "vertical", "fillOrigin", "fillAmount".
  void configure(const nlohmann::json& settings) override;
};

}  // namespace engine
