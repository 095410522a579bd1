/*
 * Drives the player's own car to the town's gas station and buys a fill there through the same
 * dashboard and pop-up buttons a player would tap. update() is a state machine: it waits for a
 * driven car, follows the road until level with the station, turns in, stops, presses get more
 * gas, confirms the pop-up and waits for the purchase to end. Steering and pedals are first set on
 * the shared fingers and reach the car only at the end of update(). The points to drive to are
 * worked out once, when the car is found, and the later phases rely on them. A problem on the way
 * ends the run through giveUp().
 */
#include "shop/RefuelBot.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "account/UserInformation.h"
#include "driving/Car_Move.h"
#include "driving/DriveBot.h"
#include "driving/DrivingGround.h"
#include "driving/FillGasTank.h"
#include "driving/GasTank.h"
#include "driving/PlayerAccount.h"
#include "driving/TownFlags.h"
#include "driving/guiTouchesManager.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/Button.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/GuiSystem.h"
#include "screens/CanvasFade.h"
#include "shop/PopUpBuy.h"

namespace shop {

namespace {
using engine::flat;
constexpr float kInside = 3;  ///< m past the station's near edge where the car stops
}  // namespace

// Made on first use, because it needs the device.
driving::DashboardFingers& RefuelBot::fingers() {
  if (!fingers_) fingers_.emplace(device());
  return *fingers_;
}

// Phases change through here so that phaseTime_ restarts; otherwise a new phase would inherit the
// old one's time and could run into phaseTimeout early. wait_ is left alone, so a caller that
// wants a pause sets it as well.
void RefuelBot::enter(Phase p) {
  phase_ = p;
  phaseTime_ = 0;
}

// Final: update() returns at once in GaveUp, so no later phase starts.
void RefuelBot::giveUp(const std::string& why) {
  log().warn("Refuel bot: gave up: {}", why);
  fingers().gas(false);
  fingers().brake(true);
  enter(Phase::GaveUp);
}

// A disabled bot gets no more updates, so whatever the fingers hold has to be let go here.
void RefuelBot::onDisable() { fingers().release(); }

// Sets steering and pedals for one update and returns the distance left, ignoring height.
float RefuelBot::driveTowards(driving::Car_Move& car, const engine::Vec3& point, float speed) {
  const engine::Vec3 to = flat(point - car.transform().position());
  const float distance = glm::length(to);
  const float error = engine::signedAngle(flat(car.transform().forward()), to, engine::axis::up);
  // Proportional steering: 15 degrees off gives half lock, 30 or more gives full lock.
  fingers().steer(std::clamp(error / 30.0f, -1.0f, 1.0f));
  // Slower the nearer the point and the sharper the turn.
  const float wanted = std::min({speed, 5 + distance * 1.2f, std::abs(error) > 45 ? 12.0f : speed});
  // The gap between the two limits lets the car coast instead of switching between gas and brake.
  // With speed 14 and 5 m to go, wanted is 5 + 6 = 11: gas below 10, brake above 17.
  fingers().gas(car.currentSpeed < wanted - 1);
  fingers().brake(car.currentSpeed > wanted + 6);
  return distance;
}

void RefuelBot::update() {
  if (phase_ == Phase::Done || phase_ == Phase::GaveUp) return;
  phaseTime_ += device().time().deltaTime();
  // Counts updates, not seconds, and lets the GUI react to a tap. The time still counts towards
  // phaseTimeout, as it was added above.
  if (wait_ > 0) {
    --wait_;
    return;
  }
  // Waiting for the car has no limit, since the player may take the wheel at any time.
  if (phase_ != Phase::WaitingForCar && phaseTime_ > phaseTimeout) return giveUp("stuck");
  driving::Car_Move* car = car_.get();
  if (phase_ != Phase::WaitingForCar && !car) return giveUp("the car is gone");
  account::UserInformation& record = driving::playerRecord(device());
  PopUpBuy* popUp = PopUpBuy::instance(device());
  driving::guiTouchesManager* controls = driving::guiTouchesManager::instance(device());

  switch (phase_) {
    case Phase::WaitingForCar: {
      if (!driving::playerSpwaned(device())) return;
      car = driving::DriveBot::findOwnCar(world());
      if (!car || !car->hasLocalDriver) return;  // the seat bot gets the player to the wheel
      auto* station = world().findObjectOfType<driving::FillGasTank>();
      if (!station) return giveUp("no gas station in the town");
      car_ = engine::Ref<driving::Car_Move>(car);
      const engine::Vec3 from = car->transform().position();
      const auto road = driving::DriveBot::findRoad(device(), from, car->transform().forward(), roadSearchRadius);
      if (!road.found) return giveUp("no road near the car");
      const engine::Vec3 centre = station->transform().position();
      // The point on the road level with the station, and the stop a little inside its near edge.
      level_ = road.origin + road.direction * glm::dot(flat(centre - road.origin), road.direction);
      level_.y = from.y;
      const engine::Vec3 in = flat(centre - level_);
      // Takes the station's scale as its size in metres and picks the extent along the way in.
      // With a scale of 10 in that direction and a centre 15 m from the road point, the stop lies
      // 15 - 5 + 3 = 13 m in.
      const float halfDepth = std::abs(glm::dot(station->transform().lossyScale(), glm::normalize(in))) * 0.5f;
      stop_ = level_ + glm::normalize(in) * (glm::length(in) - halfDepth + kInside);
      auto* tank = car->getComponent<driving::GasTank>();
      tankBefore_ = tank ? tank->gasTank : 0;
      coinsBefore_ = record.coin;
      log().info("Refuel bot: driving {} to the gas station at ({:.0f}, {:.0f}); tank {:.0f}, {} coins",
                 car->gameObject().name(), centre.x, centre.z, tankBefore_, coinsBefore_);
      enter(Phase::AlongRoad);
      return;
    }
    case Phase::AlongRoad: {
      // The turn in begins a little before the point, so that the car comes in straight.
      const engine::Vec3 turnAt = level_ - glm::normalize(flat(level_ - car->transform().position())) * turnEarly;
      // The second test covers a car that starts close by. If turnEarly were 10 and the car 4 m
      // from level_, turnAt would lie 6 m behind it and the first test would fail.
      if (driveTowards(*car, turnAt, cruise) < 3 || glm::length(flat(level_ - car->transform().position())) < turnEarly) {
        log().info("Refuel bot: level with the gas station; turning in");
        enter(Phase::IntoStation);
      }
      break;
    }
    case Phase::IntoStation: {
      const float left = driveTowards(*car, stop_, 14);
      // Both are needed: the station must count the car as inside, and the car must be near its
      // stop rather than just over the edge.
      if (driving::FillGasTank::isInsideGasStation(device()) && left < 2.5f) {
        log().info("Refuel bot: in the gas station");
        enter(Phase::Stop);
      }
      break;
    }
    case Phase::Stop:
      fingers().steer(0);
      fingers().gas(false);
      fingers().brake(car->currentSpeed > 0);
      // The half second keeps a car that reads zero only for a moment from going on to pay.
      if (car->currentSpeed == 0 && phaseTime_ > 0.5f) {
        fingers().brake(false);
        enter(Phase::Pay);
      }
      break;
    case Phase::Pay:
      if (!controls || !controls->getMoreGasButton) return giveUp("no get-more-gas button on the dashboard");
      // A tap that fails is tried again at the next update, until phaseTimeout.
      if (engine::GuiSystem::of(device()).tapControl(engine::GuiSystem::pathOf(controls->getMoreGasButton->gameObject()))) {
        log().info("Refuel bot: pressed get more gas");
        wait_ = 4;
        enter(Phase::Confirm);
      }
      break;
    case Phase::Confirm:
      // Not open yet, or still fading in: look again at the next update.
      if (!popUp || !popUp->popUPBuyCanvasGroup || !screens::CanvasFade::takesInput(*popUp->popUPBuyCanvasGroup)) return;
      // The pop-up serves other purchases too, so its action is checked before anything is
      // confirmed.
      if (popUp->currentRequstedAction != requstedAction::FillTank) return giveUp("the pop-up is not the station's fill");
      // Having exactly the price is enough: 50 coins pass for a fill of 50, 49 do not.
      if (record.coin < popUp->price) return giveUp(std::to_string(record.coin) + " coins for a fill of " + std::to_string(popUp->price));
      if (engine::GuiSystem::of(device()).tapControl(engine::GuiSystem::pathOf(popUp->buyButtonPopUp->gameObject()))) {
        log().info("Refuel bot: confirmed the fill for {} coins", popUp->price);
        // Gives the purchase time to begin; looking at makingApurchase too soon could take one not
        // yet started for one already finished.
        wait_ = 4;
        enter(Phase::WaitPaid);
      }
      break;
    case Phase::WaitPaid: {
      if (popUp && popUp->makingApurchase) return;
      auto* tank = car->getComponent<driving::GasTank>();
      log().info("Refuel bot: tank {:.0f} -> {:.0f}; coins {} -> {}", tankBefore_, tank ? tank->gasTank : 0.0f,
                 coinsBefore_, record.coin);
      log().info("Refuel bot: done");
      enter(Phase::Done);
      break;
    }
    case Phase::Done:
    case Phase::GaveUp:
      break;
  }
  // Reached by the phases that break; those that return leave the car's controls untouched in that
  // update. On the step from Stop to Pay this passes on the released brake.
  if (car) fingers().apply(*car);
}

}  // namespace shop
