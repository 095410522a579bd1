#pragma once
// The question a car's owner is asked when getting out of the driver seat: lock the car (nobody
// else may get in) or leave it open. The seat code asks it and carries out the answer; the shop's
// buy pop-up (shop::PopUpBuy, on the scene object "Pop up maneger") asks the player:
//
//   if (driving::CarLockQuestion* question = driving::CarLockQuestion::find(world()))
//     question->showCarLockPopUp(*this);   // this: the seat code, a component and a SeatExit
//   else
//     getOutOfTheCar(false);
#include "engine/core/Object.h"

namespace engine {
class Component;
class World;
}  // namespace engine

namespace driving {

// The seat code's side: gets the avatar out of its seat, locking the car's seats behind it or not.
class SeatExit {
 public:
  virtual ~SeatExit() = default;
  virtual void getOutOfTheCar(bool lockThisSeat) = 0;
};

class CarLockQuestion {
 public:
  static constexpr const char* kSceneObjectName = "Pop up maneger";

  virtual ~CarLockQuestion() = default;
  // Shows the question; its yes and no call seat.getOutOfTheCar(true / false). The seat must be
  // a component: the question holds it by reference and answers nothing once it is gone.
  virtual void showCarLockPopUp(SeatExit& seat) = 0;

  // The question of the scene object "Pop up maneger", or null when there is none.
  static CarLockQuestion* find(engine::World& world);
};

}  // namespace driving
