#pragma once
// The on-foot joystick: a base and a knob that follows the finger. x and y are the knob's offset
// from the base's centre in half-sizes of the base (not clamped); the avatar controller reads
// them. Past 0.85 on either axis the avatar runs, below it walks. On a desktop the mouse acts as a
// finger and the arrow keys push the knob to the base's edge.
//
// Content: { "type": "TarvexJoystick", "joystickBackgroundRectTransform": "Dashboard/Joystick",
// "joystickInnerRect": "Dashboard/Joystick/Knob", "theCanvas": "Dashboard" }.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/gui/EventSystem.h"

namespace engine {
class Canvas;
class RectTransform;
}  // namespace engine

namespace driving {

class TarvexJoystick : public engine::Component {
  ENGINE_COMPONENT(TarvexJoystick)
 public:
  engine::Ref<engine::RectTransform> joystickBackgroundRectTransform, joystickInnerRect;
  engine::Ref<engine::Canvas> theCanvas;
  float horizontalRectCenterPoint = 0, verticalRectCenterPoint = 0;    ///< pixels
  float rectangleWidthDividedByTwo = 1, rectangleHeightDividedByTwo = 1;  ///< pixels
  float currentHorizontalInput = 0, currentVerticalInput = 0, x = 0, y = 0;
  engine::Vec2 joystickInnerPostion{0, 0};
  engine::PointerEventData data;

  static constexpr float kRunThreshold = 0.85f;

  void onPointerDownJoystick(const engine::PointerEventData& event);
  void onDragJoystick(const engine::PointerEventData& event);
  void onPointerUpJoystick(const engine::PointerEventData& event);
  void handleJoystickEvent(const engine::PointerEventData& event);
  void resetCharacterMovementFlags();

  void awake() override;
  void start() override;
  void update() override;
  void configure(const nlohmann::json& settings) override;

 private:
  void zeroInputs();
  std::string basePath_, knobPath_, canvasPath_;
  bool keyboardHeld_ = false;
};

}  // namespace driving
