#pragma once
// The car showroom's door (a trigger volume). The local avatar walking in (its collider tagged
// "character") leaves the town for the showroom: its car and avatar leave the room, the main
// camera goes off and the store scene (the turntable with its own camera) comes on, with the
// showroom's list at the allCars_1 node and the equipped car on the turntable. A car driven in
// (tagged "playercar") only gets the notice that the player must get out first.
//
// Content: { "type": "CarShopTrigger", "lookAtTargetWhenTransitioning": "CarStore/Focus" } (a
// path below the trigger or one of its ancestors).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
}

namespace shop {

class CarShopTrigger : public engine::Component {
  ENGINE_COMPONENT(CarShopTrigger)
 public:
  engine::Ref<engine::GameObject> lookAtTargetWhenTransitioning;  ///< what the camera follows inside

  // Enters the showroom as the trigger does for the local avatar.
  void enterShowroom();

  void configure(const nlohmann::json& settings) override;
  void awake() override;
  void onTriggerEnter(engine::Collider& other) override;

 private:
  std::string lookAtPath_;
};

}  // namespace shop
