#pragma once
// A network view: the identity of one networked part of an object (a car, each of its seats, an
// avatar, a scene object) in the room, with its owner and its state stream.
//
// In content: { "type": "NetworkView", "observed": ["Car_Move", "GasTank"] } on an object of a
// template made through RealtimeClient::instantiate; its view id, creator and owner come from the
// service. A scene object carries a fixed id instead: { "type": "NetworkView", "viewId": 1 }
// (1..999); scene views belong to the room's master client.
//
// Each tick the owner's device asks the observed components (those listed, in that order; with no
// list, every component on the view's object that is a NetworkStreamObserver, in component order)
// to write their state, and every other device asks the same components to read it.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "platform/realtime/Player.h"
#include "platform/realtime/RealtimeListener.h"
#include "protocol/realtime/Messages.h"

namespace engine {
class GameObject;
}

namespace realtime {

using protocol::RpcTarget;

class RealtimeClient;
class NetworkView;

// A remote call as it arrives: the view it was made on, the sender as the server stamped it, and
// its positional parameters.
struct RpcCall {
  NetworkView& view;
  Player sender;
  const std::vector<Value>& args;
  // Parameter `index`; a ValueTypeError (a std::runtime_error) when the caller sent fewer.
  const Value& arg(size_t index) const;
};
using RpcHandler = std::function<void(const RpcCall&)>;

class NetworkView : public engine::Component {
  ENGINE_COMPONENT(NetworkView)
 public:
  int32_t viewId() const { return viewId_; }  ///< 0 until the service knows the view
  bool isSceneView() const { return protocol::isSceneViewId(viewId_); }
  int32_t creatorActorId() const { return creator_; }  ///< 0 for a scene view
  int32_t ownerActorId() const;                        ///< a scene view's owner is the master client
  // Owned by this device. A view made outside the service (no client, no id) counts as owned.
  bool isMine() const;
  const Player* owner() const;    ///< null outside a room or when the owner is gone
  const Player* creator() const;

  // Asks the server to give the view to a player in the room. Its creator may give it to anyone,
  // its owner back to the creator, and any player may ask for it for itself, which the server
  // grants only to the one player the creator allowed (allowTakeover; otherwise the client hears
  // onOwnershipTransferFailed). Anything else is false, with a log line. The owner changes when the
  // server confirms.
  bool transferOwnership(int32_t actorId);
  bool transferOwnership(const Player& player) { return transferOwnership(player.actorId); }
  // On the creator's device: lets `actorId` take this view over for itself (0 withdraws it). Sent
  // on the same ordered channel as the calls, so a grant sent before an answer reaches the server
  // before the answered player can ask.
  bool allowTakeover(int32_t actorId);

  // A remote call by name with positional parameters, relayed by the server.
  template <class... A>
  bool rpc(const std::string& name, RpcTarget target, A&&... args) {
    return call(name, target, 0, {Value(std::forward<A>(args))...});
  }
  template <class... A>
  bool rpc(const std::string& name, const Player& target, A&&... args) {
    return call(name, RpcTarget::Player, target.actorId, {Value(std::forward<A>(args))...});
  }
  bool call(const std::string& name, RpcTarget target, int32_t targetActor, std::vector<Value> args);
  // What runs when a call of that name reaches this view. Errors it throws are logged.
  void registerRpc(const std::string& name, RpcHandler handler);
  bool hasRpc(const std::string& name) const { return rpcs_.count(name) > 0; }

  // The components that write and read this view's stream, in stream order.
  std::vector<NetworkStreamObserver*> observers() const;

  // The first view on the object.
  static NetworkView* of(const engine::GameObject& object);

  void configure(const nlohmann::json& settings) override;
  void awake() override;
  void onDestroy() override;

 private:
  friend class RealtimeClient;
  RealtimeClient* client_ = nullptr;
  bool bound_ = false;
  int32_t sceneViewId_ = 0;  ///< from content
  int32_t viewId_ = 0;
  int32_t creator_ = 0;
  int32_t owner_ = 0;
  std::vector<std::string> observed_;
  std::map<std::string, RpcHandler> rpcs_;
  bool streamErrorLogged_ = false;
};

// Registers the component types of this module (NetworkView) for content.
void registerRealtimeComponents();

}  // namespace realtime
