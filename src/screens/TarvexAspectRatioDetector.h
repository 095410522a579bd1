#pragma once
// Chooses between a layout made for wide screens (phones, 16:9) and one made for narrower ones
// (tablets, 4:3): the layout it holds (`layout`, or its own children) is shown exactly when the
// screen's width to height and the layout's reference resolution (its canvas's, or `reference`)
// fall on the same side of 1.59. Two copies of a panel, one per shape, so show only the one
// that fits. It looks again whenever the screen or the reference changes, so a resized window
// gets its layout.
//
// Content: {"type": "TarvexAspectRatioDetector", "reference": [1024, 768]}.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Canvas;
class GameObject;
}  // namespace engine

namespace screens {

class TarvexAspectRatioDetector : public engine::Component {
  ENGINE_COMPONENT(TarvexAspectRatioDetector)
 public:
  static constexpr float kWideFrom = 1.59f;  ///< width over height above this is wide

  engine::Ref<engine::Canvas> canvasScaler;  ///< the canvas the layout was made on (its reference resolution)
  engine::Vec2 reference{1280, 720};         ///< used when there is no canvas
  engine::Ref<engine::GameObject> layout;    ///< null: this object's children

  // Whether a layout made for `reference` fits a screen of this shape.
  static bool fits(float screenWidth, float screenHeight, engine::Vec2 reference);
  bool fitsNow() const;

  void configure(const nlohmann::json& settings) override;
  void awake() override;
  void update() override;

 private:
  void apply();
  engine::Vec2 referenceNow() const;
  int width_ = -1, height_ = -1;  ///< the screen last looked at (px)
  engine::Vec2 applied_{0, 0};    ///< the reference last looked at
};

}  // namespace screens
