/*
 * Listens to the realtime client and brings the connection back after it ends or fails. Only the
 * copy that claims the instance registers as a listener, and onDestroy undoes just that
 * registration. Three of the callbacks share resetAndReconnect, which returns the player to the
 * landing screen and then schedules connect.
 */
#include "rooms/RealtimeConnectionManager.h"

#include <spdlog/spdlog.h>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "platform/realtime/RealtimeClient.h"
#include "rooms/zelvanNetworkManager.h"
#include "screens/CrossRoadsSceneHolder.h"
#include "screens/LandingSceneHolder.h"

namespace rooms {

void RealtimeConnectionManager::awake() {
  if (!engine::Instance<RealtimeConnectionManager>::claim(this)) return;
  if (!gameObject().parent()) gameObject().dontDestroyOnLoad();
  realtime::RealtimeClient::of(device()).addListener(this);
  listening_ = true;
}

void RealtimeConnectionManager::onDestroy() {
  if (listening_)
    if (auto* c = realtime::RealtimeClient::find(device())) c->removeListener(this);
  listening_ = false;
}

void RealtimeConnectionManager::connect() { realtime::RealtimeClient::of(device()).connect(kAppVersion); }

void RealtimeConnectionManager::onConnected() {
  auto& c = realtime::RealtimeClient::of(device());
  c.setSendRate(20);
  c.setSerializationRate(20);
}

void RealtimeConnectionManager::onLeftLobby() {
  // Leaving the lobby while still connected, as on entering a room, needs no new connection.
  if (!realtime::RealtimeClient::of(device()).connected()) connect();
}

void RealtimeConnectionManager::resetAndReconnect() {
  auto& s = zelvanNetworkManager::shared(device());
  if (!s.playerPausedThegame) {
    auto& c = realtime::RealtimeClient::of(device());
    if (c.inRoom()) c.leaveRoom();
    s.playerSpwaned = false;
    if (engine::GameObject* landing = screens::LandingSceneHolder::GameObjectInstance(device())) landing->setActive(true);
    s.iSThereAWindowOnAfullScreenMode = false;
    if (engine::GameObject* town = screens::CrossRoadsSceneHolder::GameObjectInstance(device())) town->setActive(false);
  }
  // Outside the pause check: a paused game keeps its town and flags but still reconnects after the
  // delay.
  invoke([this] { connect(); }, 1);
}

void RealtimeConnectionManager::onDisconnected(realtime::DisconnectCause) { resetAndReconnect(); }
void RealtimeConnectionManager::onFailedToConnect(realtime::DisconnectCause) { resetAndReconnect(); }
void RealtimeConnectionManager::onConnectionFailed(realtime::DisconnectCause) { resetAndReconnect(); }

}  // namespace rooms
