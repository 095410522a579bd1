#pragma once
// The shops' orbit camera: a finger dragged sideways turns the view about the world's up axis by
// tumbleSensitivity degrees per pixel. The car showroom's instance turns about a pivot made at
// pivotPoint's position (the camera rides on it); the clothes shop's turns the camera itself and
// takes only fingers inside its touch area (18 % to 76 % of the screen's width, 40 % to 70 % of
// its height from the bottom). Fingers that went down on the screens' controls (the shop's list,
// the joystick) do not turn it.
//
// Content: { "type": "lookAround", "isThisCarShopCamera": true, "pivotPoint": path }.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/gui/Rect.h"

namespace engine {
class GameObject;
}

namespace driving {

class lookAround : public engine::Component {
  ENGINE_COMPONENT(lookAround)
 public:
  float tumbleSensitivity = 0.3f;  ///< degrees per pixel
  bool naturalMotion = true;       ///< the view follows the finger (off: the other way)
  bool isThisCarShopCamera = false;
  engine::Ref<engine::GameObject> pivotPoint, pivot;
  engine::Rect touchArea;  ///< pixels: x from the left, y from the bottom
  engine::Vec2 lastTouchPosition{0, 0};

  void configure(const nlohmann::json& settings) override;
  void start() override;
  void update() override;

 private:
  std::string pivotPath_;
};

}  // namespace driving
