/*
 * Renames the camera object below another player's avatar to that player's nickname when the
 * avatar's network object is made; awake finds the camera by its configured path, and the local
 * player's own avatar is left alone.
 */
#include "rooms/changeGOnameToMatchPlayerName.h"

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "platform/realtime/NetworkView.h"

namespace rooms {

void changeGOnameToMatchPlayerName::configure(const nlohmann::json& s) {
  playerCameraPath_ = s.value("playerCamera", playerCameraPath_);
}

void changeGOnameToMatchPlayerName::awake() {
  if (!playerCameraPath_.empty()) playerCamera = gameObject().find(playerCameraPath_);
}

void changeGOnameToMatchPlayerName::onNetworkInstantiate(realtime::NetworkView& view, const realtime::Player& creator) {
  if (view.isMine()) return;
  if (engine::GameObject* camera = playerCamera.get()) camera->setName(creator.nickname);
}

}  // namespace rooms
