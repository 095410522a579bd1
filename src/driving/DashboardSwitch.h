#pragma once
// Which parts of the play screen show, until the play screen's panel switcher takes over: the
// driving panels (steering, pedals, speed, fuel, the flip and hazard buttons, the drift panel)
// while the local player drives the car the controls are attached to, the on-foot panels (the
// joystick, the jump button) while the local avatar is on foot, none while the player is not
// spawned or a full-screen window covers the town.
//
// Content: { "type": "DashboardSwitch", "drivingPanels": [paths], "onFootPanels": [paths] }.
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class GameObject;
}

namespace driving {

class DashboardSwitch : public engine::Component {
  ENGINE_COMPONENT(DashboardSwitch)
 public:
  std::vector<engine::Ref<engine::GameObject>> drivingPanels, onFootPanels;

  void configure(const nlohmann::json& settings) override;
  void start() override;
  void update() override;

 private:
  std::vector<std::string> drivingPaths_, onFootPaths_;
};

}  // namespace driving
