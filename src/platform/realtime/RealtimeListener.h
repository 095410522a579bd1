#pragma once
// The reports of the room service. A listener hears them on the main thread while the client
// dispatches incoming messages (RealtimeClient::service, once per frame), never while dispatch
// is paused. Override the ones you need.
#include "platform/realtime/ClientState.h"
#include "platform/realtime/Player.h"
#include "protocol/realtime/Reason.h"
#include "protocol/realtime/StateStream.h"

namespace realtime {

using protocol::Reason;
// One view's state in one tick: written by the owner, read in the same order by the others.
using NetworkStream = protocol::StateStream;

class NetworkView;

class RealtimeListener {
 public:
  virtual ~RealtimeListener() = default;

  virtual void onConnected() {}               ///< the service accepted the connection
  virtual void onConnectedToMaster() {}       ///< ready for lobby and room requests (again after a room is left)
  virtual void onJoinedLobby() {}
  virtual void onLeftLobby() {}               ///< by request, or because the connection ended
  virtual void onRoomListUpdate() {}          ///< the lobby's room list changed
  virtual void onCreatedRoom() {}             ///< this client made the room it joins (onJoinedRoom follows)
  virtual void onJoinedRoom() {}
  virtual void onLeftRoom() {}
  virtual void onCreateRoomFailed(Reason /*reason*/) {}
  virtual void onJoinRoomFailed(Reason /*reason*/) {}
  virtual void onJoinRandomFailed(Reason /*reason*/) {}
  virtual void onPlayerEnteredRoom(const Player& /*player*/) {}
  virtual void onPlayerLeftRoom(const Player& /*player*/) {}  ///< its objects are already gone
  // `changed` holds the keys that were set (a null value: removed).
  virtual void onPlayerPropertiesUpdate(const Player& /*player*/, const Properties& /*changed*/) {}
  virtual void onRoomPropertiesUpdate(const Properties& /*changed*/) {}
  // The service took this client out of its room for a kick by `kicker` (onLeftRoom follows).
  virtual void onKickedFromRoom(const Player& /*kicker*/) {}
  // The service refused this client's kick: KickCooldown, or NotAllowed (the target had gone).
  virtual void onKickFailed(Reason /*reason*/) {}
  // The service refused an ownership transfer this client asked for (a takeover nobody granted).
  virtual void onOwnershipTransferFailed(Reason /*reason*/) {}
  // Exactly one of these three ends every connection attempt.
  virtual void onDisconnected(DisconnectCause /*cause*/) {}       ///< a connection ended in an orderly way
  virtual void onFailedToConnect(DisconnectCause /*cause*/) {}    ///< an attempt never got connected
  virtual void onConnectionFailed(DisconnectCause /*cause*/) {}   ///< an established connection was lost
};

// On a component of a network object's tree: the object was made on this device, with its
// creator. On the creating device it is heard inside RealtimeClient::instantiate; on every other
// device during the dispatch that brings the object.
class NetworkInstantiateListener {
 public:
  virtual ~NetworkInstantiateListener() = default;
  virtual void onNetworkInstantiate(NetworkView& view, const Player& creator) = 0;
};

// On a component beside a network view: writes its state into each tick on the view's owner and
// reads it back, in the same order, on every other device.
class NetworkStreamObserver {
 public:
  virtual ~NetworkStreamObserver() = default;
  virtual void onSerializeNetworkView(NetworkStream& stream, NetworkView& view) = 0;
};

}  // namespace realtime
