#pragma once
// A second keeper of the room-service connection, independent of the room manager, that lives
// across scene loads (a second copy destroys its object). It never connects by itself: only when
// the lobby is left while disconnected, or 1 s after a connection ended or failed, and then with
// the app version "1.9". Before reconnecting it resets the town as the room manager would, unless
// the application is paused. The town scene does not hold one: the device has one room-service
// client, which the room manager keeps on the version "4.2".
#include "engine/core/Component.h"
#include "platform/realtime/RealtimeListener.h"

namespace rooms {

class RealtimeConnectionManager : public engine::Component, public realtime::RealtimeListener {
  ENGINE_COMPONENT(RealtimeConnectionManager)
 public:
  static constexpr const char* kAppVersion = "1.9";

  void awake() override;
  void onDestroy() override;

  void onConnected() override;
  void onLeftLobby() override;
  void onDisconnected(realtime::DisconnectCause cause) override;
  void onFailedToConnect(realtime::DisconnectCause cause) override;
  void onConnectionFailed(realtime::DisconnectCause cause) override;

 private:
  void connect();
  void resetAndReconnect();
  bool listening_ = false;
};

}  // namespace rooms
