#pragma once
// On another player's avatar: its camera object takes that player's name, so the device can tell
// the players' cameras apart by name.
#include <string>

#include "engine/core/Component.h"
#include "platform/realtime/RealtimeListener.h"

namespace rooms {

class changeGOnameToMatchPlayerName : public engine::Component, public realtime::NetworkInstantiateListener {
  ENGINE_COMPONENT(changeGOnameToMatchPlayerName)
 public:
  engine::Ref<engine::GameObject> playerCamera;

  // Settings: "playerCamera": path of the camera object below the avatar.
  void configure(const nlohmann::json& settings) override;
  void awake() override;
  void onNetworkInstantiate(realtime::NetworkView& view, const realtime::Player& creator) override;

 private:
  std::string playerCameraPath_;
};

}  // namespace rooms
