#pragma once
// The refuel bot (--bot refuel): once the local player sits at the wheel of its own car (the seat
// bot, characters::SeatBot, walks it there and in) it drives the car, with the dashboard's pedals and steering strip (injected
// touches, the path a player's fingers take), to the gas station: onto the nearest road, along
// it to the point level with the station, and in, where it stops. There it presses the dashboard's
// get-more-gas button, confirms the station fill in the buy pop-up and waits for the payment's
// sync. Each step is logged as "Refuel bot: ...", the last one "Refuel bot: done" (or "Refuel bot:
// gave up: ...").
#include <optional>
#include <string>

#include "driving/DashboardFingers.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace driving {
class Car_Move;
}

namespace shop {

class RefuelBot : public engine::Component {
  ENGINE_COMPONENT(RefuelBot)
 public:
  enum class Phase { WaitingForCar, AlongRoad, IntoStation, Stop, Pay, Confirm, WaitPaid, Done, GaveUp };

  float cruise = 25;          ///< km/h on the way
  float turnEarly = 9;        ///< m before the point level with the station where the turn in starts
  float phaseTimeout = 90;    ///< s a phase may take
  float roadSearchRadius = 100;  ///< m around the car where the road is looked for

  Phase phase() const { return phase_; }
  void update() override;
  void onDisable() override;

 private:
  void enter(Phase p);
  void giveUp(const std::string& why);
  // Steers towards `point` at no more than `speed` km/h; the distance to it (m).
  float driveTowards(driving::Car_Move& car, const engine::Vec3& point, float speed);
  driving::DashboardFingers& fingers();

  Phase phase_ = Phase::WaitingForCar;
  float phaseTime_ = 0;
  int wait_ = 0;
  engine::Ref<driving::Car_Move> car_;
  engine::Vec3 level_{0}, stop_{0};  ///< on the road level with the station; inside the station
  float tankBefore_ = 0;
  int32_t coinsBefore_ = 0;
  std::optional<driving::DashboardFingers> fingers_;
};

}  // namespace shop
