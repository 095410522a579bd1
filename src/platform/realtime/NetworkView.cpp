/*
 * Gives part of a game object its identity in a room: who owns it, which calls it answers and
 * which components write and read its state. The view holds the data, while RealtimeClient assigns
 * id, creator and owner through bindView() and carries out the requests; without a client the view
 * counts as local and its requests return false.
 */
#include "platform/realtime/NetworkView.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "platform/realtime/RealtimeClient.h"

namespace realtime {

const Value& RpcCall::arg(size_t index) const {
  if (index >= args.size())
    throw protocol::ValueTypeError(fmt::format("no parameter {} (the call has {})", index, args.size()));
  return args[index];
}

int32_t NetworkView::ownerActorId() const {
  // A scene view follows the room's current master client, so owner_ is not consulted for it;
  // outside a room the answer is 0.
  if (isSceneView()) return client_ && client_->currentRoom() ? client_->currentRoom()->masterClientId() : 0;
  return owner_;
}

bool NetworkView::isMine() const {
  if (!client_ || viewId_ == 0) return true;
  // Tested first because outside a room the owner and the local actor id can both be 0, which
  // would pass for ownership.
  if (!client_->inRoom()) return false;
  return ownerActorId() == client_->localActorId();
}

const Player* NetworkView::owner() const { return client_ ? client_->player(ownerActorId()) : nullptr; }

const Player* NetworkView::creator() const { return client_ ? client_->player(creator_) : nullptr; }

bool NetworkView::transferOwnership(int32_t actorId) {
  if (!client_) return false;
  return client_->requestOwnership(*this, actorId);
}

bool NetworkView::allowTakeover(int32_t actorId) { return client_ && client_->allowTakeover(*this, actorId); }

bool NetworkView::call(const std::string& name, RpcTarget target, int32_t targetActor, std::vector<Value> args) {
  if (!client_) {
    log().warn("remote call '{}' on a view without a room service", name);
    return false;
  }
  return client_->sendCall(*this, name, target, targetActor, std::move(args));
}

void NetworkView::registerRpc(const std::string& name, RpcHandler handler) { rpcs_[name] = std::move(handler); }

std::vector<NetworkStreamObserver*> NetworkView::observers() const {
  std::vector<NetworkStreamObserver*> out;
  const auto& components = gameObject().components();
  if (observed_.empty()) {
    for (const auto& c : components)
      if (!c->destroyed())
        if (auto* o = dynamic_cast<NetworkStreamObserver*>(c.get())) out.push_back(o);
    return out;
  }
  // The listed types set the stream order, and each takes the first live observer of that type; a
  // name without a match is left out.
  for (const std::string& type : observed_)
    for (const auto& c : components)
      if (!c->destroyed() && type == c->typeName())
        if (auto* o = dynamic_cast<NetworkStreamObserver*>(c.get())) {
          out.push_back(o);
          break;
        }
  return out;
}

NetworkView* NetworkView::of(const engine::GameObject& object) { return object.getComponent<NetworkView>(); }

void NetworkView::configure(const nlohmann::json& settings) {
  if (settings.contains("viewId")) {
    const int id = settings.at("viewId").get<int>();
    if (!protocol::isSceneViewId(id))
      throw engine::SceneError(fmt::format("a scene view id must be 1..{}, not {}", protocol::kViewsPerActor - 1, id));
    sceneViewId_ = id;
  }
  if (settings.contains("observed")) observed_ = settings.at("observed").get<std::vector<std::string>>();
}

void NetworkView::awake() {
  // If no client exists yet, bound_ stays false and RealtimeClient::install() binds a scene view
  // later.
  if (bound_) return;
  if (RealtimeClient* client = RealtimeClient::find(device())) client->bindView(*this);
}

void NetworkView::onDestroy() {
  if (client_) client_->unbindView(*this);
}

void registerRealtimeComponents() { engine::ComponentTypes::add<NetworkView>(); }

}  // namespace realtime
