#pragma once
// The drive bot (--bot drive): once the local player is spawned and owns a car, it takes the
// driver role (or, in the town, waits until the seat bot has the player at the wheel) and drives a drifting pattern, through the dashboard's pedals and steering strip
// with injected touches (the path a player's fingers take) where the scene has a dashboard, or
// by writing the pedal state and steer angle the controls would write where it has none. The
// pattern repeats:
//   run-up   gas held until throwSpeed (km/h) (on a road: held near it until the road is clear)
//   throw    a flick of the wheel to one side and a tap of the brake; the rear brake stays on
//            after the tap (idle keeps it), the locked rear wheels lose their side grip and the
//            tail steps out
//   hold     gas, a little counter-steer, for holdSeconds: the car slides
//   catch    gas until the tail is back in line (on a road: off the gas above catchSpeed)
// alternating the side each time.
//
// Where the car starts next to a road (a long flat box of tarmac: anything not tagged "Terrain"
// or "warehouse", the surfaces that never score), the bot follows that road's centre line: it
// steers onto it and along it, throws only where the road ahead is clear of obstacles, catches
// the slide back onto the line, and turns round before the road ends. Without a road (an open
// ground) it drives straight and turns gently back towards its start when far from it.
#include <optional>
#include <string>

#include "driving/DashboardFingers.h"

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace driving {

class Car_Move;

class DriveBot : public engine::Component {
  ENGINE_COMPONENT(DriveBot)
 public:
  enum class Phase { WaitingForCar, RunUp, Throw, Hold, Catch, TurnAround };

  float throwSpeed = 125;       ///< km/h
  float cruiseAbove = 8;        ///< km/h over throwSpeed where a car on a road stops accelerating
  float throwSteer = 0.72f;     ///< part of full lock of the flick
  float throwSeconds = 0.4f;    ///< s of the flick
  float brakeSeconds = 0.1f;    ///< s of brake at its start
  float holdSteer = 0.15f;      ///< part of full lock of counter-steer while sliding
  float holdSeconds = 2;        ///< s
  float catchSeconds = 3;       ///< s
  float catchSpeed = 110;       ///< km/h; on a road the catch keeps off the gas above it
  float homeRadius = 250;       ///< m from the start beyond which the run-up turns back (no road)
  float roadSearchRadius = 100; ///< m around the car's start where a road is looked for
  float clearAhead = 150;       ///< m of road ahead that must be free of obstacles for a throw
  float clearSide = 12;         ///< m either side of the centre line that must be free
  float roadEndMargin = 250;    ///< m before the road's end where the bot stops and turns round
  // Takes the driver role itself (a ground without avatars); otherwise it waits until the player
  // sits at the wheel of its own car (the seat bot gets it there).
  bool takeTheWheel = true;

  // The road being followed: its centre line through `origin` along `direction` (unit,
  // horizontal) for `length` m of tarmac ahead of `origin`.
  struct Road {
    bool found = false;
    engine::Vec3 origin{0}, direction{0, 0, 1};
    float length = 0;  ///< m
  };

  Phase phase() const { return phase_; }
  float phaseSeconds() const { return phaseTime_; }  ///< s since the phase began
  Car_Move* car() const;
  // The local player's own car: a ready car that this device owns, or null.
  static Car_Move* findOwnCar(engine::World& world);
  int drifts() const { return drifts_; }  ///< throws made
  const Road& road() const { return road_; }

  // The road beside `position` within `roadSearchRadius` m (the longest way along the nearest
  // flat tarmac box), if any.
  static Road findRoad(engine::Device& device, const engine::Vec3& position, const engine::Vec3& heading,
                       float roadSearchRadius);
  static float tarmacAhead(engine::Device& device, const engine::Vec3& from, const engine::Vec3& direction);  ///< m
  static bool isTarmac(engine::Device& device, const engine::Vec3& at);

  void update() override;
  void onDisable() override;

 private:
  DashboardFingers& fingers();
  void enter(Phase p);

  // Steering part that brings the car onto the centre line and along it.
  float followRoad(const Car_Move& car) const;
  float alongRoad(const engine::Vec3& p) const;  ///< m from the origin along the line
  bool roadClearAhead(const Car_Move& car) const;

  engine::Ref<Car_Move> car_;
  Phase phase_ = Phase::WaitingForCar;
  float phaseTime_ = 0;
  float side_ = 1;
  int drifts_ = 0;
  std::optional<DashboardFingers> fingers_;
  engine::Vec3 home_{0};
  Road road_;
};

}  // namespace driving
