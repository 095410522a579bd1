/*
 * Takes the local avatar along a fixed route, moving at most one phase on per update: away from
 * the car, back at a run with a jump, then to the driver's door. enter() makes every phase change
 * and restarts the clock that the timeout reads. stick_ keeps a finger down from frame to frame,
 * so reaching the door, giving up and being disabled each lift it. AtTheDoor and GaveUp are final.
 */
#include "characters/WalkBot.h"

#include <cmath>

#include <spdlog/spdlog.h>

#include "characters/TarvexCharacter.h"
#include "characters/characterWalkingGUI.h"
#include "driving/Car_Move.h"
#include "driving/DriveBot.h"
#include "driving/TownFlags.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/Button.h"
#include "engine/gui/RectTransform.h"
#include "engine/input/Input.h"

namespace characters {

namespace {

using engine::flat;

}  // namespace

bool WalkBot::driverDoor(const engine::GameObject& car, engine::Vec3& door) {
  const engine::GameObject* seat = const_cast<engine::GameObject&>(car).findInDescendants("carSeatDriver");
  const engine::GameObject* outside = seat ? seat->findChild("PositionOutside") : nullptr;
  // door is left untouched on failure, so update() goes on with the last known position.
  if (!outside) return false;
  door = outside->transform().position();
  return true;
}

void WalkBot::enter(Phase p) {
  phase_ = p;
  phaseTime_ = 0;
}

void WalkBot::onDisable() { stick_.release(); }

void WalkBot::pressJump() {
  characterWalkingGUI* gui = characterWalkingGUI::instance(device());
  engine::Button* button = gui ? gui->jumpButton.get() : nullptr;
  const auto* rect = button ? button->getComponent<engine::RectTransform>() : nullptr;
  if (!rect) {
    log().warn("Walk bot: there is no jump button to press");
    return;
  }
  const engine::Rect r = rect->screenRect();
  // Taps the middle of the button: x 100 and width 80 give 140.
  engine::Input::of(device()).tap({r.x + r.width / 2, r.y + r.height / 2});
}

void WalkBot::update() {
  phaseTime_ += device().time().deltaTime();
  TarvexCharacter* avatar = TarvexCharacter::forLocalPlayer(device());
  if (phase_ == Phase::WaitingForAvatar) {
    if (!avatar || !driving::playerSpwaned(device())) return;
    const driving::Car_Move* car = driving::DriveBot::findOwnCar(world());
    // Until avatar, spawn, car and door are all there, the phase stays and the next frame tries
    // again. The timeout check lies further down, so this wait has no limit.
    if (!car || !driverDoor(car->gameObject(), door_)) return;
    car_ = &car->gameObject();
    // Fixed once here, unlike door_, which is read again each frame from the car.
    away_ = car->transform().position() - engine::Vec3{awayDistance, 0, 0};
    last_ = avatar->transform().position();
    log().info("Walk bot: at ({:.1f}, {:.1f}); walking away from the car to ({:.1f}, {:.1f})", last_.x, last_.z, away_.x,
               away_.z);
    enter(Phase::WalkAway);
    return;
  }
  if (phase_ == Phase::AtTheDoor || phase_ == Phase::GaveUp) return;
  if (!avatar) {
    stick_.release();
    log().warn("Walk bot: the avatar is gone; stopped");
    enter(Phase::GaveUp);
    return;
  }
  // The car may have moved meanwhile: its door is where it is now.
  if (const engine::GameObject* car = car_.get()) driverDoor(*car, door_);
  const engine::Vec3 here = avatar->transform().position();
  // Measured on the ground plane, so the rise and fall of a jump add nothing.
  const float step = glm::length(flat(here - last_));
  last_ = here;
  if (avatar->isCharacterRunning) ran_ += step;
  else walked_ += step;
  // The limit holds for each phase by itself, so at 40 s the three moving phases may take about
  // 120 s together.
  if (phaseTime_ > phaseTimeout) {
    stick_.release();
    // Logged before enter(), which sets phaseTime_ back to 0.
    log().warn("Walk bot: gave up after {:.0f} s at ({:.1f}, {:.1f})", phaseTime_, here.x, here.z);
    enter(Phase::GaveUp);
    return;
  }
  switch (phase_) {
    case Phase::WalkAway:
      if (stick_.head(*avatar, away_, false, arrival)) {
        // A point runStopsShort from the door on the line towards away_: with the door at x = 9
        // and away_ at x = -4, the run ends at x = 5.
        runEnd_ = door_ + glm::normalize(flat(away_ - door_)) * runStopsShort;
        runLength_ = glm::length(flat(runEnd_ - here));
        log().info("Walk bot: reached ({:.1f}, {:.1f}); running back towards the driver's door at ({:.1f}, {:.1f})",
                   here.x, here.z, door_.x, door_.z);
        enter(Phase::RunBack);
      }
      break;
    case Phase::RunBack: {
      const float left = glm::length(flat(runEnd_ - here));
      // Past the middle of the run: of 9 m, once less than 4.5 m are left. jumped_ keeps it to one
      // press.
      if (!jumped_ && left < runLength_ / 2 && avatar->isCharacterRunning) {
        pressJump();
        jumped_ = true;
        log().info("Walk bot: jumped at ({:.1f}, {:.1f}) while running", here.x, here.z);
      }
      const characterWalkingGUI* gui = characterWalkingGUI::instance(device());
      // Arrival is not tested in the air either, so the phase can change only after the jump flag
      // is cleared, while the timeout keeps counting.
      if (gui && gui->isCharacterJumping) break;  // the stick holds while in the air
      if (stick_.head(*avatar, runEnd_, true, runArrival)) {
        log().info("Walk bot: ran {:.1f} m; walking the last {:.1f} m to the door", ran_, glm::length(flat(door_ - here)));
        // The finger stays down here, and the next head() moves it on from running to walking.
        enter(Phase::ToTheDoor);
      }
      break;
    }
    case Phase::ToTheDoor:
      if (stick_.head(*avatar, door_, false, arrival)) {
        // head() leaves the stick where it is on arrival, so without this the avatar would walk on
        // past the door.
        stick_.release();
        log().info("Walk bot: at the driver's door ({:.1f}, {:.1f}); walked {:.1f} m, ran {:.1f} m, jumped {}", here.x,
                   here.z, walked_, ran_, jumped_ ? "once" : "never");
        enter(Phase::AtTheDoor);
      }
      break;
    default:
      break;
  }
}

}  // namespace characters
