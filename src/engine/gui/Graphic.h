#pragma once
// What retained UI draws: the base of images and texts. raycastTarget says whether touches stop
// at it (a fully transparent image still takes touches; an invisible group does not).
#include "engine/core/Component.h"
#include "engine/gui/Rect.h"
#include "engine/render/Texture.h"

namespace engine {

class RectTransform;
class UiPainter;

class Graphic : public Component {
 public:
  Color color;
  bool raycastTarget = true;

  void setAlpha(float a) { color.a = a; }
  RectTransform* rectTransform() const;
  // Draws into the element's screen rectangle (pixels from the top left), alpha multiplied;
  // `scale` is the canvas's pixels per canvas unit.
  virtual void draw(UiPainter& painter, const Rect& topLeftRect, float alpha, float scale) const = 0;
  void configure(const nlohmann::json& settings) override;
};

}  // namespace engine
