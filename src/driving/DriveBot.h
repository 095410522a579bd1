#pragma once
// The drive bot (--bot drive): once the local player is spawned and owns a car, it takes the
// driver role and drives a drifting pattern through the dashboard's pedals and steering strip
// with injected touches, the path a player's fingers take. The pattern repeats:
//   run-up   gas held, steering gently back towards the start when far from it, until
//            throwSpeed (km/h)
//   throw    a flick of the wheel to one side and a tap of the brake; the rear brake stays on
//            after the tap (idle keeps it), the locked rear wheels lose their side grip and the
//            tail steps out
//   hold     gas, a little counter-steer, for holdSeconds: the car slides
//   catch    wheels straight and gas until the tail is back in line
// alternating the side each time.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace driving {

class Car_Move;

class DriveBot : public engine::Component {
  ENGINE_COMPONENT(DriveBot)
 public:
  enum class Phase { WaitingForCar, RunUp, Throw, Hold, Catch };

  float throwSpeed = 125;      ///< km/h
  float throwSteer = 0.72f;    ///< part of full lock of the flick (25 degrees)
  float throwSeconds = 0.4f;   ///< s of the flick
  float brakeSeconds = 0.1f;   ///< s of brake at its start
  float holdSteer = 0.15f;     ///< part of full lock of counter-steer while sliding
  float holdSeconds = 2;       ///< s
  float catchSeconds = 3;      ///< s
  float homeRadius = 250;      ///< m from the start beyond which the run-up turns back

  Phase phase() const { return phase_; }
  float phaseSeconds() const { return phaseTime_; }  ///< s since the phase began
  Car_Move* car() const;
  int drifts() const { return drifts_; }  ///< throws made

  void update() override;
  void onDisable() override;

 private:
  Car_Move* findOwnCar() const;
  void press(int finger, bool down, const char* element);
  void steer(float part);  ///< -1 full left .. 1 full right
  void enter(Phase p);

  engine::Ref<Car_Move> car_;
  Phase phase_ = Phase::WaitingForCar;
  float phaseTime_ = 0;
  float side_ = 1;
  int drifts_ = 0;
  bool gasDown_ = false, brakeDown_ = false, steerDown_ = false;
  float steerPart_ = 0;
  engine::Vec3 home_{0};
};

}  // namespace driving
