#pragma once
// Getting the local player out of its seat, one per town (beside characterCarRide). The exit
// buttons ask the car owner's device to free the seat; the car's owner at its wheel is asked
// first whether to lock the car behind it (the car-lock question, driving::CarLockQuestion). The
// confirmed answer puts the avatar beside the car at the seat's outside position, facing the
// car's heading, on foot with the camera back on it. Without an answer in timeOutInSeconds the
// avatar is set on foot where it sits.
#include "driving/CarLock.h"
#include "engine/core/Component.h"

namespace engine {
class GameObject;
}

namespace characters {

class characterPassengerGUI : public engine::Component, public driving::SeatExit {
  ENGINE_COMPONENT(characterPassengerGUI)
 public:
  engine::Ref<engine::GameObject> exitButtonPassanger, exitButtonDriver;
  bool tryingToSitInThisSeat = false;  ///< a get-out request is under way
  float timeOutInSeconds = 5;          ///< s
  float requestTimer = 0;              ///< s left for the answer

  static characterPassengerGUI* instance(engine::Device& device);

  void getOutOfTheCarGuiEvent();
  // driving::SeatExit (the car-lock question's yes and no)
  void getOutOfTheCar(bool lockThisSeat) override;
  void getPlayerOutOfSeat();
  void detachPlayerGameObjectFromSeatObject();
  void requestGetOutOfCarTimerSwitch(bool reset);

  // Settings: "exitButtonPassanger", "exitButtonDriver" (paths from the town root to buttons
  // whose clicks this takes).
  void configure(const nlohmann::json& settings) override;
  void start() override;
  void update() override;

 private:
  std::string passengerPath_, driverPath_;
};

}  // namespace characters
