#include "driving/DriveBot.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "driving/Car_Move.h"
#include "driving/DrivingGround.h"
#include "driving/GameLinks.h"
#include "driving/guiTouchesManager.h"
#include "engine/core/Device.h"
#include "engine/core/World.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/input/Input.h"

namespace driving {

namespace {
// Fingers of the bot, well away from a real mouse (finger 0).
constexpr int kGasFinger = 21, kBrakeFinger = 22, kSteerFinger = 23;

engine::Vec2 centreOf(const engine::Component* element) {
  const auto* rect = element ? element->gameObject().getComponent<engine::RectTransform>() : nullptr;
  if (!rect) return {0, 0};
  const engine::Rect r = rect->screenRect();
  return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}
}  // namespace

Car_Move* DriveBot::car() const { return car_.get(); }

Car_Move* DriveBot::findOwnCar() const {
  for (Car_Move* car : world().findObjectsOfType<Car_Move>())
    if (car->isOwner() && car->isReady) return car;
  return nullptr;
}

void DriveBot::press(int finger, bool down, const char* element) {
  bool& held = finger == kGasFinger ? gasDown_ : brakeDown_;
  if (held == down) return;
  guiTouchesManager* controls = guiTouchesManager::instance(device());
  engine::Input& input = engine::Input::of(device());
  held = down;
  if (!down) {
    input.touchUp(finger);
    return;
  }
  const engine::Component* target =
      controls ? (std::string(element) == "gas" ? static_cast<engine::Component*>(controls->gasPadelImagel.get())
                                                : static_cast<engine::Component*>(controls->brakeImage.get()))
               : nullptr;
  input.touchDown(finger, centreOf(target));
}

void DriveBot::steer(float part) {
  guiTouchesManager* controls = guiTouchesManager::instance(device());
  if (!controls) return;
  engine::Input& input = engine::Input::of(device());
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

void DriveBot::enter(Phase p) {
  phase_ = p;
  phaseTime_ = 0;
}

void DriveBot::update() {
  phaseTime_ += device().time().deltaTime();
  if (phase_ == Phase::WaitingForCar) {
    if (!playerSpwaned(device())) return;
    Car_Move* car = findOwnCar();
    if (!car) return;
    car_ = engine::Ref<Car_Move>(car);
    takeDriverRole(*car);
    home_ = car->transform().position();
    log().info("Drive bot: driving {}", car->gameObject().name());
    enter(Phase::RunUp);
    return;
  }
  Car_Move* car = car_.get();
  if (!car) {
    enter(Phase::WaitingForCar);
    return;
  }
  switch (phase_) {
    case Phase::RunUp: {
      press(kGasFinger, true, "gas");
      press(kBrakeFinger, false, "brake");
      // Far from the start, a gentle turn back towards it keeps the car on the ground.
      const engine::Vec3 toHome = home_ - car->transform().position();
      float part = 0;
      if (glm::length(engine::Vec3(toHome.x, 0, toHome.z)) > homeRadius) {
        const float error = engine::signedAngle(car->transform().forward(), toHome, engine::axis::up);
        part = std::clamp(error / 90.0f, -0.3f, 0.3f);
      }
      steer(part);
      if (car->currentSpeed >= throwSpeed && phaseTime_ > 0.5f) {
        ++drifts_;
        log().info("Drive bot: drift {} thrown at {} km/h", drifts_, car->currentSpeed);
        enter(Phase::Throw);
      }
      break;
    }
    case Phase::Throw:
      press(kGasFinger, false, "gas");
      press(kBrakeFinger, phaseTime_ < brakeSeconds, "brake");
      steer(side_ * throwSteer);
      if (phaseTime_ >= throwSeconds) enter(Phase::Hold);
      break;
    case Phase::Hold:
      press(kGasFinger, true, "gas");
      steer(-side_ * holdSteer);
      if (phaseTime_ >= holdSeconds) enter(Phase::Catch);
      break;
    case Phase::Catch:
      press(kGasFinger, true, "gas");
      steer(0);
      if (phaseTime_ >= catchSeconds) {
        side_ = -side_;
        enter(Phase::RunUp);
      }
      break;
    case Phase::WaitingForCar:
      break;
  }
}

void DriveBot::onDisable() {
  engine::Input& input = engine::Input::of(device());
  if (gasDown_) input.touchUp(kGasFinger);
  if (brakeDown_) input.touchUp(kBrakeFinger);
  if (steerDown_) input.touchUp(kSteerFinger);
  gasDown_ = brakeDown_ = steerDown_ = false;
}

}  // namespace driving
