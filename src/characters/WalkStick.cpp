#include "characters/WalkStick.h"

#include <cmath>

#include "characters/TarvexCharacter.h"
#include "driving/TarvexJoystick.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/RectTransform.h"
#include "engine/input/Input.h"

namespace characters {

namespace {
constexpr int kStickFinger = 5;

using engine::flat;
}  // namespace

void WalkStick::push(engine::Device& device, float x, float y) {
  driving::TarvexJoystick* stick = device.world().findObjectOfType<driving::TarvexJoystick>();
  if (!stick) return;
  const engine::Vec2 at{stick->horizontalRectCenterPoint + x * stick->rectangleWidthDividedByTwo,
                        stick->verticalRectCenterPoint + y * stick->rectangleHeightDividedByTwo};
  if (fingerDown_ && device_ != &device) release();
  // A finger put down before the stick's panel takes touches (while it fades in) moves nothing.
  if (!fingerDown_) {
    const engine::RectTransform* base = stick->joystickBackgroundRectTransform.get();
    const engine::GameObject* panel = base ? &base->gameObject() : nullptr;
    const engine::CanvasGroup* group = panel ? panel->getComponent<engine::CanvasGroup>() : nullptr;
    if (!panel || !panel->activeInHierarchy() || (group && !group->blocksRaycasts)) return;
  }
  engine::Input& input = engine::Input::of(device);
  device_ = &device;
  if (!fingerDown_) input.touchDown(kStickFinger, at);
  else if (x != stick_.x || y != stick_.y) input.touchMove(kStickFinger, at);
  fingerDown_ = true;
  stick_ = {x, y};
}

void WalkStick::release() {
  if (!fingerDown_ || !device_) return;
  engine::Input::of(*device_).touchUp(kStickFinger);
  fingerDown_ = false;
}

bool WalkStick::head(TarvexCharacter& avatar, const engine::Vec3& waypoint, bool run, float within) {
  const engine::Vec3 to = flat(waypoint - avatar.transform().position());
  const float distance = glm::length(to);
  if (distance < within) return true;
  // The joystick turns the avatar while it goes forward: a little to a side turns at 45 degrees a
  // second, fully to a side at 90; pulled back it turns at 180 (right) or 135 (left) on the spot's
  // tightest circle, which is how a player comes round near a waypoint.
  const float error = engine::signedAngle(flat(avatar.transform().forward()), to, engine::axis::up);
  const float side = error > 0 ? 1.0f : -1.0f;
  const float ahead = run ? 0.95f : 0.5f;
  if (std::abs(error) < 6) push(avatar.device(), 0, ahead);
  else if (std::abs(error) < 45 || (std::abs(error) < 90 && distance > 4)) push(avatar.device(), 0.5f * side, ahead);
  else if (distance > 4) push(avatar.device(), 0.5f * side, 0);
  else push(avatar.device(), error > 0 ? 0 : -0.5f, -0.5f);
  return false;
}

}  // namespace characters
