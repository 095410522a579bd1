/*
 * Turns the camera, or the pivot that carries it, by a finger's sideways movement between frames.
 * start() fixes the touch area in pixels and, for the car shop, puts a pivot between the camera
 * and its parent. update() then walks the touches and keeps the last position it took as the base
 * for the next difference.
 */
#include "driving/lookAround.h"

#include <nlohmann/json.hpp>

#include "driving/SceneReferences.h"
#include "engine/core/ContentFields.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/GuiSystem.h"
#include "engine/input/Input.h"

namespace driving {

void lookAround::configure(const nlohmann::json& s) {
  static const engine::ContentFields<lookAround> fields{{"isThisCarShopCamera", &lookAround::isThisCarShopCamera},
                                                        {"naturalMotion", &lookAround::naturalMotion},
                                                        {"tumbleSensitivity", &lookAround::tumbleSensitivity}};
  fields.read(s, *this);
  pivotPath_ = s.value("pivotPoint", pivotPath_);
}

void lookAround::start() {
  const float w = static_cast<float>(device().screen().width), h = static_cast<float>(device().screen().height);
  // On a 1000 by 500 screen this spans x 180 to 760 and y 200 to 350. It is worked out once, at
  // the start.
  touchArea = {0.18f * w, 0.4f * h, 0.58f * w, 0.3f * h};
  if (!pivotPath_.empty()) pivotPoint = objectAt(*this, pivotPath_, "pivotPoint");
  if (isThisCarShopCamera && pivotPoint) {
    engine::GameObject* p = world().createObject("lookAroundPivot", gameObject().parent());
    p->transform().setPosition(pivotPoint->transform().position());
    gameObject().setParent(p, true);
    pivot = p;
  }
}

void lookAround::update() {
  const engine::GuiSystem& gui = engine::GuiSystem::of(device());
  for (const engine::Touch& t : engine::Input::of(device()).touches()) {
    const engine::Vec2 at = t.position;
    // A finger that went down on the screens (the shop's list, the joystick) is theirs.
    if (gui.isPointerOverUi(t.fingerId)) continue;
    if (!isThisCarShopCamera && !(at.x > touchArea.x && at.x < touchArea.xMax() && at.y > touchArea.y && at.y < touchArea.yMax()))
      continue;
    if (t.phase == engine::TouchPhase::Moved || t.phase == engine::TouchPhase::Stationary) {
      // With naturalMotion on, a drag of 10 pixels to the right at 0.3 degrees per pixel turns the
      // view by 3 degrees.
      float dx = at.x - lastTouchPosition.x;
      if (!naturalMotion) dx = -dx;
      if (dx != 0) {
        engine::GameObject& turned = isThisCarShopCamera && pivot ? *pivot : gameObject();
        turned.transform().rotateAround(turned.transform().position(), engine::axis::up, dx * tumbleSensitivity);
      }
    }
    // Stored for a finger that has just landed too, so that its first move is measured from there.
    lastTouchPosition = at;
  }
}

}  // namespace driving
