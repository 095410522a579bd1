#pragma once
// Getting the local player into a car seat, one per town (beside the room manager on the
// "Main Camera"). The get-in button asks for the seat the avatar stands at; while the answer is
// awaited the avatar waits in the transition state, for at most timeOutInSeconds. A granted seat
// takes the avatar onto its anchor (collider off, the camera on the car): at the wheel it drives
// (the controls take the car, whose view it asks for six times, 0.3 s apart, from 0 s), elsewhere
// it rides. A late grant still seats it.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"

namespace engine {
class GameObject;
}
namespace driving {
class guiTouchesManager;
}

namespace characters {

class carSeatIdentifier;

class characterCarRide : public engine::Component {
  ENGINE_COMPONENT(characterCarRide)
 public:
  static constexpr float kOwnershipPeriod = 0.3f;  ///< s between the car-view requests
  static constexpr int kOwnershipRequests = 6;

  engine::Ref<driving::guiTouchesManager> carGuiManager;
  bool tryingToSitInThisSeat = false;
  float timeOutInSeconds = 5;  ///< s
  float requestTimer = 0;      ///< s left for the answer
  engine::Ref<engine::GameObject> seatGameObjectHolder;  ///< the seat asked for or sat in
  engine::Ref<engine::GameObject> carGameObject;         ///< the car driven
  int repeatTimes = 0;
  engine::Ref<engine::GameObject> getInButton;  ///< the get-in button (content)

  static characterCarRide* instance(engine::Device& device);

  void getInsideTheCarGuiEvent();  ///< the get-in button: the seat the avatar stands at
  void tryGetInsideTheCar(engine::GameObject& seatObject);
  void getInsideTheCar();
  void getCarNetworkViewOwnership();
  void adjustSmoothFollow();
  void requestGetInsideCarTimerSwitch(bool reset);

  // Settings: "getInButton" (a path from the town root to the button whose clicks this takes).
  void configure(const nlohmann::json& settings) override;
  void start() override;
  void update() override;

 private:
  engine::TimerId ownershipTimer_ = 0;
  std::string getInPath_;
};

}  // namespace characters
