#pragma once
// The seat bot, for --bot drive and --bot ride:NAME: once the local player is spawned it walks
// the avatar with the walking joystick (characters::WalkStick) to a car's door, steps into the
// seat's trigger and taps the get-in button, as a player does.
//   own car (carOwner empty)  the driver seat. A new car is locked, so (with leaveOpen) it gets
//                             out again through the exit button, answers no to the lock question
//                             (the car stays open) and gets back in; then it waits at the wheel
//                             until a passenger sits or passengerWait s pass, and lets the bot
//                             that drives (thenDrive, beside it, disabled until then) drive
//   NAME's car                the passenger seat; seated, it logs the car moving under it
//                             ("riding: car at x,z", every logEvery s)
// A refused seat is asked again up to five times, two seconds apart. Each step is logged as
// "Seat bot: ...".
#include <string>

#include "characters/WalkStick.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class GameObject;
}

namespace characters {

class carSeatIdentifier;

class SeatBot : public engine::Component {
  ENGINE_COMPONENT(SeatBot)
 public:
  enum class Phase { WaitingForCar, ToTheDoor, IntoTheSeat, TapGetIn, Answer, GetOut, Unlock, Seated, Riding, GaveUp };

  std::string carOwner;        ///< nickname of the car's owner; empty: the player's own car
  bool leaveOpen = true;       ///< own car: out and in again once, leaving it open for others
  float passengerWait = 30;    ///< s at the wheel waiting for a passenger
  engine::Ref<engine::Component> thenDrive;  ///< own car: enabled once the player is at the wheel
  float logEvery = 1;          ///< s between riding lines
  float phaseTimeout = 60;     ///< s a phase may take
  static constexpr int kAttempts = 5;

  Phase phase() const { return phase_; }
  // Into the own car's driver seat and straight off with `driver` (a bot that drives, beside
  // this one): the car stays locked, and no passenger is waited for.
  void straightToTheWheel(engine::Component& driver) {
    leaveOpen = false;
    passengerWait = 0;
    thenDrive = &driver;
  }

  void start() override;
  void update() override;
  void onDisable() override;

 private:
  void enter(Phase p);
  carSeatIdentifier* targetSeat() const;
  bool tap(engine::GameObject* button);
  void letDrive(const char* why);

  Phase phase_ = Phase::WaitingForCar;
  engine::Ref<engine::GameObject> car_;
  float phaseTime_ = 0, sinceLog_ = 0;
  float sinceAnswer_ = -1;  ///< phase time of the last tap on the lock question's no
  int attempts_ = 0;
  bool opened_ = false;  ///< own car: it has been left open once
  WalkStick stick_;
};

}  // namespace characters
