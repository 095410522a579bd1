#pragma once
// The walk bot (--bot walk): once the local player is spawned it walks the avatar with the
// walking joystick, through injected touches on its base (the path a player's finger takes):
//   walk away    14 m west of the player's own car (the car this phone owns), walking
//   run back     running towards the car's driver door, with one jump on the way
//   to the door  walking the last metres to where the driver gets in
// It steers as a player does with this joystick (characters::WalkStick). Each step is logged as
// "Walk bot: ...".
#include "characters/WalkStick.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class GameObject;
}

namespace characters {

class TarvexCharacter;

class WalkBot : public engine::Component {
  ENGINE_COMPONENT(WalkBot)
 public:
  enum class Phase { WaitingForAvatar, WalkAway, RunBack, ToTheDoor, AtTheDoor, GaveUp };

  float awayDistance = 14;   ///< m west of the car
  float runStopsShort = 4;   ///< m before the door where the run ends
  float arrival = 0.6f;      ///< m from a waypoint that counts as there, walking
  float runArrival = 1.5f;   ///< m, running (it turns in wider circles)
  float phaseTimeout = 40;   ///< s a phase may take

  Phase phase() const { return phase_; }
  bool jumped() const { return jumped_; }
  float walked() const { return walked_; }  ///< m walked
  float ran() const { return ran_; }        ///< m run
  // Where the driver of the player's car gets in (its driver seat's outside position), if known.
  static bool driverDoor(const engine::GameObject& car, engine::Vec3& door);

  void update() override;
  void onDisable() override;

 private:
  void enter(Phase p);
  void pressJump();

  Phase phase_ = Phase::WaitingForAvatar;
  engine::Ref<engine::GameObject> car_;  ///< the player's own car
  float phaseTime_ = 0;
  engine::Vec3 away_{0}, door_{0}, runEnd_{0}, last_{0};
  float runLength_ = 0;
  bool jumped_ = false;
  WalkStick stick_;
  float walked_ = 0, ran_ = 0;
};

}  // namespace characters
