#pragma once
// The root of a retained UI tree. Its children are laid out on a reference screen
// (referenceResolution, in canvas units) that is scaled to the real screen by
//   scaleFactor = (screenWidth / referenceWidth)^(1 − m) × (screenHeight / referenceHeight)^m
// with m = matchWidthOrHeight (0 follows the width, 1 the height, 0.5 both), so a layout made for
// 1280 × 720 keeps its proportions on other screens. Canvases draw in sortOrder (lowest first),
// and within a canvas in hierarchy order (later siblings on top).
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Canvas : public Component {
  ENGINE_COMPONENT(Canvas)
 public:
  Vec2 referenceResolution{1280, 720};
  float matchWidthOrHeight = 0.5f;
  int sortOrder = 0;

  float scaleFactor() const;
  Vec2 size() const;  ///< the screen in canvas units

  // Settings: "referenceResolution": [w, h], "match", "sortOrder".
  void configure(const nlohmann::json& settings) override;
};

}  // namespace engine
