/*
 * Sends pedal and steering requests as touches while the device has a guiTouchesManager, and
 * otherwise keeps them as plain state for apply() to copy into the car. Both press() and steer()
 * look the manager up on each call and record the request either way. A caller can therefore set
 * the pedals and the wheel and then call apply() every step, as DriveBot does; with a manager
 * present apply() returns at once and the touches do the work.
 */
#include "driving/DashboardFingers.h"

#include "driving/Car_Move.h"
#include "driving/guiTouchesManager.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/input/Input.h"

namespace driving {

namespace {
// A null element, or one without a RectTransform, gives (0, 0). A rect at x = 100 that is 50 wide
// gives x = 125.
engine::Vec2 centreOf(const engine::Component* element) {
  const auto* rect = element ? element->gameObject().getComponent<engine::RectTransform>() : nullptr;
  if (!rect) return {0, 0};
  const engine::Rect r = rect->screenRect();
  return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}
}  // namespace

void DashboardFingers::press(int finger, bool down) {
  bool& held = finger == kGasFinger ? gasDown_ : brakeDown_;
  // Callers may repeat a request every frame; only a change goes on, so a held pedal gets one
  // touchDown and later one touchUp.
  if (held == down) return;
  held = down;
  guiTouchesManager* controls = guiTouchesManager::instance(*device_);
  if (!controls) return;  // apply() hands the pedals to the car
  engine::Input& input = engine::Input::of(*device_);
  if (!down) {
    input.touchUp(finger);
    return;
  }
  const engine::Component* pedal = finger == kGasFinger ? static_cast<engine::Component*>(controls->gasPadelImagel.get())
                                                        : static_cast<engine::Component*>(controls->brakeImage.get());
  input.touchDown(finger, centreOf(pedal));
}

void DashboardFingers::steer(float part) {
  guiTouchesManager* controls = guiTouchesManager::instance(*device_);
  if (!controls) {
    steerPart_ = part;  // apply() hands the angle to the car
    return;
  }
  engine::Input& input = engine::Input::of(*device_);
  // Maps part to a screen x: with the centre at 300 and a half width of 200, part 0.5 lands at 400
  // and part -1 at 100.
  const engine::Vec2 at{controls->horizontalRectCenterPoint + part * controls->rectangleWidthDividedByTwo,
                        centreOf(controls->steeringAreaRect.get()).y};
  if (!steerDown_) {
    // The finger goes down at the strip's centre and then slides, so the strip hears a drag.
    input.touchDown(kSteerFinger, {controls->horizontalRectCenterPoint, at.y});
    steerDown_ = true;
  }
  if (part != steerPart_) input.touchMove(kSteerFinger, at);
  steerPart_ = part;
}

void DashboardFingers::apply(Car_Move& car) const {
  if (guiTouchesManager::instance(*device_)) return;
  car.GAS_STATE = guiTouchesManager::gasStateFor(car, gasDown_, brakeDown_);
  car.steerAngle = steerPart_ * guiTouchesManager::kFullLock;
}

void DashboardFingers::release() {
  engine::Input& input = engine::Input::of(*device_);
  if (guiTouchesManager::instance(*device_)) {
    if (gasDown_) input.touchUp(kGasFinger);
    if (brakeDown_) input.touchUp(kBrakeFinger);
    if (steerDown_) input.touchUp(kSteerFinger);
  }
  gasDown_ = brakeDown_ = steerDown_ = false;
}

}  // namespace driving
