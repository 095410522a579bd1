/*
 * Connects a device to the room service over ENet and keeps the local picture of its lobby, room,
 * players and networked objects. Requests are encoded into outbox_ and sent by flush() at the send
 * rate; arrivals are decoded into inbox_ by pumpNetwork() and handled in order by dispatch(),
 * whose on() overloads update the picture and tell the listeners. service() drives all of this.
 * state_ admits one lobby or room request at a time, which ends with an answer, a refusal or
 * checkRequestTimeout(). Networked objects are kept in objects_ under their first view's id, their
 * views in views_.
 */
#include "platform/realtime/RealtimeClient.h"

#include <algorithm>
#include <utility>

#include <enet/enet.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "engine/base/Config.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "protocol/realtime/Enet.h"

namespace realtime {

namespace pr = protocol;

namespace {
// Messages that may wait while dispatch is paused; beyond this, arriving state ticks are dropped
// (the next tick replaces them anyway).
constexpr size_t kInboxLimit = 50000;
constexpr size_t kMaxServerPacketBytes = 8 * 1024 * 1024;
constexpr double kRateSlack = 1e-6;  // a frame that lands on a send time counts as on time

// None means that no reason came with the end, which is taken as the other end falling silent. A
// reason without a case of its own counts as removal by the server.
DisconnectCause causeOf(uint32_t data) {
  switch (pr::reasonFromCode(data)) {
    case pr::Reason::None: return DisconnectCause::Timeout;
    case pr::Reason::ServerShutdown: return DisconnectCause::ServerShutdown;
    case pr::Reason::TooManyUsers: return DisconnectCause::TooManyUsers;
    case pr::Reason::ProtocolVersion: return DisconnectCause::ProtocolVersion;
    case pr::Reason::InvalidTicket: return DisconnectCause::InvalidTicket;
    default: return DisconnectCause::RemovedByServer;
  }
}

Player playerFrom(const pr::PlayerEntry& e, int32_t localActor) {
  return Player{e.actor, e.nickname, e.userId, e.properties, e.actor == localActor};
}
}  // namespace

ClientSettings ClientSettings::fromConfig(const engine::Config& config) {
  ClientSettings s;
  s.host = config.string("client.rooms_host", s.host);
  const int64_t port = config.integer("client.rooms_port", s.port);
  // Checked before the cast to 16 bits, which would wrap: 70000 would quietly become port 4464.
  if (port <= 0 || port > 65535) throw engine::ConfigError(fmt::format("client.rooms_port: {} is not a port", port));
  s.port = static_cast<uint16_t>(port);
  return s;
}

RealtimeClient::RealtimeClient(engine::Device& device, ClientSettings settings)
    : device_(device), settings_(std::move(settings)) {
  pr::initEnet();
  localOutside_.isLocal = true;
}

RealtimeClient::~RealtimeClient() {
  closeHost();
  // The views belong to their game objects and may outlive the client; with client_ cleared, their
  // onDestroy() does not call unbindView() on a destroyed client.
  for (auto& [id, slot] : views_)
    if (NetworkView* v = slot.ref.get()) v->client_ = nullptr;
}

RealtimeClient& RealtimeClient::of(engine::Device& device) {
  if (auto* c = find(device)) return *c;
  return install(device, ClientSettings::fromConfig(device.config()));
}

// A device takes one client, so a caller with its own settings must come before the first of().
// Views with a fixed id are bound afterwards because their awake() found no client; other unbound
// views stay the device's own.
RealtimeClient& RealtimeClient::install(engine::Device& device, ClientSettings settings) {
  if (find(device)) throw RealtimeError("the device already has a room service client");
  auto& client = device.addSubsystem(std::make_unique<RealtimeClient>(device, std::move(settings)));
  // Scene views that awoke before the client existed.
  for (NetworkView* v : device.world().findObjectsOfType<NetworkView>(true))
    if (!v->bound_ && v->sceneViewId_ > 0) client.bindView(*v);
  return client;
}

RealtimeClient* RealtimeClient::find(engine::Device& device) { return device.subsystem<RealtimeClient>(); }

// ---- connection -------------------------------------------------------------------------------

bool RealtimeClient::connect(const std::string& appVersion) {
  // A null host_ is not enough to start again: when a started connection ends, the host is closed
  // at once, but state_ turns Disconnected when connectionEnded() is dispatched. Until then a new
  // attempt is refused, so listeners hear the old end first.
  if (host_ || (state_ != ClientState::Uninitialized && state_ != ClientState::Disconnected)) {
    device_.log().debug("room service: connect ignored in state {}", stateName());
    return false;
  }
  if (appVersion.empty() || appVersion.size() > pr::kMaxAppVersionBytes) {
    device_.log().warn("room service: '{}' is not an app version", appVersion);
    return false;
  }
  appVersion_ = appVersion;
  disconnectRequested_ = false;
  requestedCause_ = DisconnectCause::ClientRequest;
  // An attempt that cannot even start still ends with its report, as every connection does.
  auto failed = [this](DisconnectCause cause) {
    // The report goes through inbox_, so listeners hear onFailedToConnect() from dispatch() and
    // not from inside connect().
    state_ = ClientState::Disconnected;
    inbox_.push_back(ConnectionEnded{ConnectionEnded::Kind::FailedToConnect, cause});
    return false;
  };
  DisconnectCause cause{};
  if (!openConnection(settings_.host, settings_.port, cause)) return failed(cause);
  state_ = ClientState::ConnectingToMaster;
  nextSend_ = 0;
  device_.log().info("room service: connecting to {}:{} with app version {}", settings_.host, settings_.port,
                     appVersion);
  return true;
}

bool RealtimeClient::openConnection(const std::string& host, uint16_t port, DisconnectCause& cause) {
  ENetAddress address{};
  if (enet_address_set_host(&address, host.c_str()) != 0) {
    device_.log().warn("room service: cannot resolve '{}'", host);
    cause = DisconnectCause::AddressUnresolved;
    return false;
  }
  address.port = port;
  host_ = enet_host_create(nullptr, 1, pr::kChannelCount, 0, 0);
  if (!host_) {
    device_.log().error("room service: cannot open a UDP socket");
    cause = DisconnectCause::SocketUnavailable;
    return false;
  }
  host_->maximumPacketSize = kMaxServerPacketBytes;
  peer_ = enet_host_connect(host_, &address, pr::kChannelCount, pr::kProtocolVersion);
  if (!peer_) {
    closeHost();
    device_.log().error("room service: cannot start a connection");
    cause = DisconnectCause::SocketUnavailable;
    return false;
  }
  // With equal minimum and maximum, ENet gives up once a packet has gone unacknowledged for that
  // long, whatever the number of retries. pumpNetwork() sets the ordinary time-out when the
  // connection stands.
  enet_peer_timeout(peer_, 0, settings_.connectTimeoutMs, settings_.connectTimeoutMs);
  return true;
}

// Ends the connection in one of two ways. Before the peer is connected, enet_peer_reset() raises
// no event, so the end report is queued here. Afterwards the report comes from pumpNetwork(), when
// ENet confirms the disconnect or gives up waiting, and the state stays Disconnecting until it is
// dispatched.
void RealtimeClient::disconnect() {
  if (!host_ || state_ == ClientState::Disconnecting) return;
  disconnectRequested_ = true;
  state_ = ClientState::Disconnecting;
  if (!peerConnected_) {
    enet_peer_reset(peer_);
    closeHost();
    inbox_.push_back(ConnectionEnded{ConnectionEnded::Kind::Disconnected, requestedCause_});
    return;
  }
  flush();  // what was asked before goes first
  // ENet drops the packets still queued for a peer when a disconnect is asked for, so flush() must
  // have sent them by now.
  enet_peer_disconnect(peer_, 0);
  enet_host_flush(host_);
}

bool RealtimeClient::connectedAndReady() const {
  return connected_ && (state_ == ClientState::ConnectedToMaster || state_ == ClientState::JoinedLobby ||
                        state_ == ClientState::Joined);
}

// The lower bound keeps 1.0 / sendRate_ finite, and the upper one means a gap of at least 10 ms:
// asking for 250 gives 100.
void RealtimeClient::setSendRate(int perSecond) { sendRate_ = std::clamp(perSecond, 1, 100); }

void RealtimeClient::setSerializationRate(int perSecond) { serializationRate_ = std::clamp(perSecond, 1, 100); }

void RealtimeClient::setNickname(const std::string& nickname) {
  if (!pr::validName(nickname, true)) {
    device_.log().warn("room service: '{}' is not a valid nickname", nickname);
    return;
  }
  // Once connected the name is the identity ticket's, which the service gave in its welcome.
  if (connected_) {
    if (nickname != nickname_)
      device_.log().warn("room service: this player is '{}' by its ticket, not '{}'", nickname_, nickname);
    return;
  }
  nickname_ = nickname;
  localOutside_.nickname = nickname;
}

// Drops the transport and what was queued for it, so that nothing meant for the old connection
// reaches the next one. Room, lobby and state_ are left alone: connectionEnded() clears them when
// the end is dispatched.
void RealtimeClient::closeHost() {
  if (host_) enet_host_destroy(host_);
  host_ = nullptr;
  peer_ = nullptr;
  peerConnected_ = false;
  welcomed_ = false;
  outbox_.clear();
}

// Ends without reports: the server gets one immediate notice, ENet raises no event for it, and
// whatever still waits in inbox_ is discarded.
void RealtimeClient::shutdown(engine::Device&) {
  if (host_ && peerConnected_) {
    enet_peer_disconnect_now(peer_, 0);
    enet_host_flush(host_);
  }
  closeHost();
  inbox_.clear();
  connected_ = false;
  state_ = ClientState::Disconnected;
}

// ---- lobby and rooms --------------------------------------------------------------------------

bool RealtimeClient::joinLobby(const std::string& name) {
  // A client already in a lobby may ask for another one directly. While an answer is awaited the
  // request is refused, because awaited_ holds a single request.
  if (!connected_ || room_ || (state_ != ClientState::ConnectedToMaster && state_ != ClientState::JoinedLobby))
    return false;
  if (!pr::validName(name, true)) {
    device_.log().warn("room service: '{}' is not a lobby name", name);
    return false;
  }
  state_ = ClientState::JoiningLobby;
  awaitAnswer(pr::MessageType::JoinLobby);
  queue(pr::JoinLobby{.lobby = name});
  return true;
}

bool RealtimeClient::leaveLobby() {
  if (!connected_ || !inLobby_) return false;
  queue(pr::LeaveLobby{});
  return true;
}

// on(RoomJoined) matches an answer by state_ and not by request, so a second room request must
// wait until the first is answered, refused or timed out.
bool RealtimeClient::canRequestRoom() const {
  return connected_ && !room_ && (state_ == ClientState::ConnectedToMaster || state_ == ClientState::JoinedLobby);
}

bool RealtimeClient::joinRandomRoom(const std::string& lobby) {
  if (!canRequestRoom() || !pr::validName(lobby, true)) return false;
  state_ = ClientState::Joining;
  awaitAnswer(pr::MessageType::JoinRandomRoom);
  // An empty lobby argument means the lobby the client is in: from lobby A, A is sent, while
  // outside a lobby the argument stays empty.
  queue(pr::JoinRandomRoom{.lobby = lobby.empty() && inLobby_ ? lobby_ : lobby,
                           .playerProperties = localOutside_.properties});
  return true;
}

bool RealtimeClient::joinRoom(const std::string& name) {
  if (!canRequestRoom()) return false;
  if (!pr::validName(name)) {
    device_.log().warn("room service: '{}' is not a room name", name);
    return false;
  }
  state_ = ClientState::Joining;
  awaitAnswer(pr::MessageType::JoinRoom);
  queue(pr::JoinRoom{.name = name, .playerProperties = localOutside_.properties});
  return true;
}

bool RealtimeClient::createRoom(const std::string& name, const RoomOptions& options, const std::string& lobby) {
  if (!canRequestRoom()) return false;
  if (!pr::validName(name, true) || !pr::validName(lobby, true)) {
    device_.log().warn("room service: '{}' is not a room name (or '{}' a lobby name)", name, lobby);
    return false;
  }
  state_ = ClientState::Joining;
  awaitAnswer(pr::MessageType::CreateRoom);
  queue(pr::CreateRoom{.name = name,
                       .lobby = lobby.empty() && inLobby_ ? lobby_ : lobby,
                       .options = options,
                       .playerProperties = localOutside_.properties});
  return true;
}

void RealtimeClient::awaitAnswer(pr::MessageType request) {
  awaited_ = request;
  awaitedSince_ = device_.clock().now();
}

// Gives up on a lobby, join or leave request whose answer is overdue; a setting of 5000 ms is
// compared as 5.0 s. Nothing times out while dispatch is paused, since the answer may be waiting
// in inbox_. service() dispatches before it calls this, so an answer that has arrived wins.
void RealtimeClient::checkRequestTimeout(double now) {
  const bool waiting = state_ == ClientState::Joining || state_ == ClientState::JoiningLobby ||
                       state_ == ClientState::Leaving;
  if (!waiting || !connected_ || dispatchPaused_ || now - awaitedSince_ < settings_.requestTimeoutMs / 1000.0) return;
  const pr::MessageType request = awaited_;
  device_.log().warn("room service: no answer to {} within {} ms", pr::messageName(request), settings_.requestTimeoutMs);
  // The answer may still come: one that comes within another time-out is known for what it is.
  lateAnswers_.push_back({answerKind(request), now + settings_.requestTimeoutMs / 1000.0});
  switch (state_) {
    case ClientState::JoiningLobby:
      state_ = ClientState::ConnectedToMaster;  // the room manager asks again, as after any change into it
      break;
    // The room is given up without the server's word; a late RoomLeft is recognised by the entry
    // just added. wasInRoom is read first because leaveRoomLocally() resets room_.
    case ClientState::Leaving: {
      const bool wasInRoom = room_.has_value();
      if (room_) leaveRoomLocally();
      state_ = ClientState::ConnectedToMaster;
      if (wasInRoom) report([](RealtimeListener& l) { l.onLeftRoom(); });
      report([](RealtimeListener& l) { l.onConnectedToMaster(); });
      break;
    }
    default:
      state_ = inLobby_ ? ClientState::JoinedLobby : ClientState::ConnectedToMaster;
      switch (request) {
        case pr::MessageType::CreateRoom:
          report([](RealtimeListener& l) { l.onCreateRoomFailed(pr::Reason::TimedOut); });
          break;
        case pr::MessageType::JoinRoom:
          report([](RealtimeListener& l) { l.onJoinRoomFailed(pr::Reason::TimedOut); });
          break;
        default:
          report([](RealtimeListener& l) { l.onJoinRandomFailed(pr::Reason::TimedOut); });
          break;
      }
  }
}

pr::MessageType RealtimeClient::answerKind(pr::MessageType request) {
  // The three room requests share their answers (a room, or a refusal of one of them).
  const bool room = request == pr::MessageType::CreateRoom || request == pr::MessageType::JoinRoom ||
                    request == pr::MessageType::JoinRandomRoom;
  // JoinRoom is the shared key: a CreateRoom that timed out is stored under it, and
  // on(RoomJoined), which cannot tell which request it answers, finds it there.
  return room ? pr::MessageType::JoinRoom : request;
}

// Tells whether an answer belongs to a request already given up, and uses up the entry, so call it
// once per answer. With a time-out of 5 s, a request made at 100 s is given up at 105 s and
// remembered until 110 s: an answer at 108 s is late, one at 111 s is no longer recognised.
bool RealtimeClient::lateAnswer(pr::MessageType request) {
  const double now = device_.clock().now();
  std::erase_if(lateAnswers_, [&](const LateAnswer& a) { return a.until < now; });
  const pr::MessageType kind = answerKind(request);
  auto it = std::find_if(lateAnswers_.begin(), lateAnswers_.end(), [&](const LateAnswer& a) { return a.kind == kind; });
  if (it == lateAnswers_.end()) return false;
  lateAnswers_.erase(it);
  return true;
}

bool RealtimeClient::leaveRoom() {
  if (!room_ || state_ != ClientState::Joined) return false;
  state_ = ClientState::Leaving;
  awaitAnswer(pr::MessageType::LeaveRoom);
  queue(pr::LeaveRoom{});
  return true;
}

// In a room this is the room's own entry, outside it localOutside_, so a reference taken before a
// join does not show the player in the room.
const Player& RealtimeClient::localPlayer() const {
  if (room_)
    if (const Player* me = room_->player(localActor_)) return *me;
  return localOutside_;
}

// Takes effect on this device at once, unlike setRoomProperties(). The merged set is checked and
// the change encoded before anything is stored, so a ProtocolError leaves the local copy as it
// was. The message carries just the changes; outside a room they wait in localOutside_ for the
// next join request.
bool RealtimeClient::setLocalPlayerProperties(const Properties& properties) {
  Properties next = localOutside_.properties;
  pr::merge(next, properties);
  std::vector<uint8_t> bytes;
  try {
    if (!pr::playerPropertiesWithinLimits(next)) throw pr::ProtocolError(pr::Reason::TooLarge, "over the limits");
    bytes = pr::encode(pr::SetPlayerProperties{.properties = properties});
  } catch (const pr::ProtocolError& e) {
    device_.log().warn("room service: player properties not set: {}", e.what());
    return false;
  }
  localOutside_.properties = next;
  if (room_)
    if (Player* me = room_->findPlayer(localActor_)) me->properties = next;
  // While a join is under way the update follows the join request, so the room gets it too.
  if (state_ == ClientState::Joined || state_ == ClientState::Joining) outbox_.push_back({std::move(bytes), true});
  return true;
}

// `next` serves the limit check alone: the room's properties change when on(RoomProperties) brings
// the server's word, so reading them straight after this call gives the old values.
bool RealtimeClient::setRoomProperties(const Properties& properties) {
  if (!room_ || state_ != ClientState::Joined) return false;
  Properties next = room_->properties_;
  pr::merge(next, properties);
  try {
    if (!pr::roomPropertiesWithinLimits(next)) throw pr::ProtocolError(pr::Reason::TooLarge, "over the limits");
    queue(pr::SetRoomProperties{.properties = properties});
  } catch (const pr::ProtocolError& e) {
    device_.log().warn("room service: room properties not set: {}", e.what());
    return false;
  }
  return true;
}

bool RealtimeClient::kickPlayer(int32_t actorId) {
  if (!room_ || state_ != ClientState::Joined || actorId == localActor_ || !room_->player(actorId)) return false;
  queue(pr::KickPlayer{.targetActor = actorId});
  return true;
}

// ---- network objects --------------------------------------------------------------------------

int32_t RealtimeClient::freeViewId(const Pending& pending) {
  // An id is the actor number times kViewsPerActor plus a slot from 1; with 1000 per actor, player
  // 3 has 3001 to 3999. The search starts after the last slot given, which puts off the reuse of a
  // freed id: after 3999, nextViewSlot_ is 999 % 999 + 1 = 1 and 3001 is tried next. A result of 0
  // means that no slot is free.
  constexpr int32_t slots = pr::kViewsPerActor - 1;
  for (int32_t i = 0; i < slots; ++i) {
    const int32_t k = (nextViewSlot_ - 1 + i) % slots + 1;
    const int32_t id = localActor_ * pr::kViewsPerActor + k;
    auto it = views_.find(id);
    const bool used = (it != views_.end() && it->second.ref) ||
                      std::find(pending.ids.begin(), pending.ids.end(), id) != pending.ids.end();
    if (!used) {
      nextViewSlot_ = k % slots + 1;
      return id;
    }
  }
  return 0;
}

// Gives a view its identity, from awake(), build() or install(). While pending_ is set the view
// belongs to the object being made: the creator's device draws a new id, other devices take the
// next id from the message, so both must meet the views in the same order. Otherwise a fixed scene
// id is registered, with 0 as creator and owner.
void RealtimeClient::bindView(NetworkView& view) {
  view.client_ = this;
  view.bound_ = true;
  if (pending_) {
    Pending& p = *pending_;
    int32_t id = 0;
    if (p.allocate) {
      id = freeViewId(p);
      if (id == 0) device_.log().error("room service: no free view id left for the local player");
      // A 0 is recorded too, so that instantiate() sees the shortage and undoes the object.
      p.ids.push_back(id);
    } else if (p.next < p.ids.size()) {
      id = p.ids[p.next];
    }
    ++p.next;
    // Views beyond the ids of the message are still counted, with id 0, so remoteInstantiate()
    // finds the mismatch by comparing sizes.
    p.views.push_back(&view);
    view.viewId_ = id;
    view.creator_ = p.creator;
    view.owner_ = p.creator;
    // `ptr` tells unbindView() which view holds the slot, and `ref` tells lookups whether that
    // view still lives.
    if (id != 0) views_[id] = ViewSlot{&view, engine::Ref<NetworkView>(&view)};
    return;
  }
  if (view.sceneViewId_ > 0) {
    const int32_t id = view.sceneViewId_;
    auto it = views_.find(id);
    if (it != views_.end() && it->second.ref && it->second.ptr != &view)
      device_.log().error("room service: two scene views with the id {} ('{}' and '{}')", id,
                          it->second.ptr->gameObject().name(), view.gameObject().name());
    view.viewId_ = id;
    view.creator_ = 0;
    view.owner_ = 0;
    views_[id] = ViewSlot{&view, engine::Ref<NetworkView>(&view)};
  }
  // Otherwise the view is on an object made outside the service: it stays this device's own.
}

void RealtimeClient::unbindView(NetworkView& view) {
  view.client_ = nullptr;
  const int32_t id = view.viewId_;
  if (id == 0) return;
  auto it = views_.find(id);
  // The slot may have passed to another view with the same id, which must stay registered.
  if (it != views_.end() && it->second.ptr == &view) views_.erase(it);
  auto o = objects_.find(id);
  // objects_ is keyed by the first view's id, so an object's other views stop here. Objects
  // removed through destroyRecord() have already lost their record, and no second Destroy is
  // queued for them.
  if (o == objects_.end()) return;
  // The object went through the engine's destroy: the room hears it as a network destroy.
  if (o->second.creator == localActor_ && room_ && connected_) queue(pr::Destroy{.viewId = id});
  objects_.erase(o);
}

NetworkView* RealtimeClient::findView(int32_t viewId) const {
  auto it = views_.find(viewId);
  return it == views_.end() ? nullptr : it->second.ref.get();
}

bool RealtimeClient::networkInstantiable(const std::string& templateName) {
  // The template's own mark, not one it inherits: a car is marked, the chassis it starts from
  // is not. An unknown template throws the engine's SceneError.
  const nlohmann::json& description = device_.scenes().templateDescription(templateName);
  const auto mark = description.find("networkInstantiable");
  // A missing mark, or one that is not a boolean, such as 1, counts as unmarked.
  return mark != description.end() && mark->is_boolean() && mark->get<bool>();
}

engine::GameObject* RealtimeClient::build(const std::string& templateName, const engine::Vec3& position,
                                          const engine::Quat& rotation, Pending& pending) {
  // Checked before anything is made: building runs the template's components' start-up code.
  if (!networkInstantiable(templateName))
    throw RealtimeError(fmt::format("'{}' is not marked as a network template", templateName));
  // Clears pending_ on every way out, an exception from start-up code included; otherwise views
  // made afterwards would take ids from a Pending that no longer exists.
  struct Scope {
    Pending*& slot;
    Scope(Pending*& s, Pending* p) : slot(s) { slot = p; }
    ~Scope() { slot = nullptr; }
  } scope(pending_, &pending);
  // Active views awake inside this call and reach bindView() through NetworkView::awake() while
  // pending_ is set; that is how they take their ids.
  engine::GameObject* root = device_.scenes().instantiate(templateName, position, rotation);
  // Views under inactive children have not awoken: they take their ids now, in tree order.
  for (NetworkView* v : root->getComponentsInChildren<NetworkView>(true))
    if (!v->bound_) bindView(*v);
  return root;
}

// Each listener gets the view that getComponentInParent() finds from its own object, so a part
// with a view of its own is told of that one; failing that, it gets the object's first view, so
// pending.views must hold at least one. An exception is logged and the remaining listeners still
// run.
void RealtimeClient::notifyInstantiated(engine::GameObject& root, const Pending& pending, const Player& creator) {
  for (NetworkInstantiateListener* l : root.getComponentsInChildren<NetworkInstantiateListener>(true)) {
    NetworkView* view = pending.views.front();
    if (auto* c = dynamic_cast<engine::Component*>(l))
      if (NetworkView* own = c->gameObject().getComponentInParent<NetworkView>()) view = own;
    try {
      l->onNetworkInstantiate(*view, creator);
    } catch (const std::exception& e) {
      device_.log().error("room service: setting up '{}' failed: {}", root.name(), e.what());
    }
  }
}

engine::GameObject* RealtimeClient::instantiate(const std::string& templateName, const engine::Vec3& position,
                                                const engine::Quat& rotation) {
  if (!room_ || state_ != ClientState::Joined) throw RealtimeError("network objects need a room");
  if (!pr::validName(templateName)) throw RealtimeError(fmt::format("'{}' is not a template name", templateName));
  // Counted by creator, so objects whose views were handed to another player still count.
  size_t own = 0;
  for (const auto& [id, o] : objects_) own += o.creator == localActor_;
  if (own >= pr::kMaxObjectsPerPlayer)
    throw RealtimeError(fmt::format("a player may have {} network objects at most", pr::kMaxObjectsPerPlayer));

  Pending p{localActor_, true, {}, 0, {}};
  engine::GameObject* root = build(templateName, position, rotation, p);
  const bool idsOk = std::find(p.ids.begin(), p.ids.end(), 0) == p.ids.end();
  if (p.views.empty() || p.views.size() > pr::kMaxViewsPerObject || !idsOk) {
    // No record is in objects_ yet, so the views that unbind on the way queue no Destroy for an
    // object the room never heard of.
    device_.world().destroyImmediate(root);
    throw RealtimeError(fmt::format("template '{}' has {} network views (1 to {} needed)", templateName,
                                    p.views.size(), pr::kMaxViewsPerObject));
  }
  objects_[p.ids.front()] = NetObject{localActor_, engine::Ref<engine::GameObject>(root), root, p.ids};
  // Queued before the listeners run, so calls they make on the new views follow it on the same
  // reliable channel and the server hears of the object first.
  queue(pr::Instantiate{.templateName = templateName, .position = position, .rotation = rotation, .viewIds = p.ids});
  notifyInstantiated(*root, p, localPlayer());
  return root;
}

// Mirrors another player's object: the ids enter Pending in the sender's order, and build() hands
// them out in the order in which the views bind here. If the template cannot be built, the message
// is logged and dropped.
void RealtimeClient::remoteInstantiate(const pr::Instantiated& m) {
  Pending p{m.creator, false, {}, 0, {}};
  for (const auto& v : m.views) p.ids.push_back(v.viewId);
  engine::GameObject* root = nullptr;
  try {
    root = build(m.templateName, m.position, m.rotation, p);
  } catch (const std::exception& e) {
    device_.log().error("room service: cannot make player {}'s object '{}': {}", m.creator, m.templateName, e.what());
    return;
  }
  // Counts differ when the two devices' templates differ; ids could then sit on the wrong views,
  // so the object is taken down again.
  if (p.views.size() != p.ids.size()) {
    device_.log().error("room service: template '{}' has {} network views here but {} on player {}'s device",
                        m.templateName, p.views.size(), p.ids.size(), m.creator);
    device_.world().destroyImmediate(root);
    return;
  }
  // bindView() made the creator the owner, but a view may have changed hands before this device
  // heard of it. The sizes were compared above, so index i is valid in both lists.
  for (size_t i = 0; i < p.views.size(); ++i) p.views[i]->owner_ = m.views[i].owner;
  objects_[p.ids.front()] = NetObject{m.creator, engine::Ref<engine::GameObject>(root), root, p.ids};
  const Player* creator = player(m.creator);
  notifyInstantiated(*root, p, creator ? *creator : Player{.actorId = m.creator});
}

// `object` may be the root or anything below it; the whole network object goes either way, and at
// once, without waiting for the server.
bool RealtimeClient::destroy(engine::GameObject* object) {
  if (!object) return false;
  auto it = std::find_if(objects_.begin(), objects_.end(), [&](const auto& entry) {
    engine::GameObject* root = entry.second.root.get();
    return root && (object == root || object->isChildOf(root));
  });
  if (it == objects_.end()) {
    device_.log().warn("room service: '{}' is not a network object", object->name());
    return false;
  }
  if (it->second.creator != localActor_) {
    device_.log().warn("room service: '{}' belongs to player {}; only its creator destroys it", object->name(),
                       it->second.creator);
    return false;
  }
  if (connected_) queue(pr::Destroy{.viewId = it->first});
  destroyRecord(it->first);
  return true;
}

bool RealtimeClient::destroyPlayerObjects(const Player& player) {
  if (!room_ || player.actorId != localActor_) {
    device_.log().warn("room service: only the local player's own objects can be destroyed");
    return false;
  }
  // destroy() erases from objects_, so the roots are collected first and the map is not changed
  // while it is walked.
  std::vector<engine::GameObject*> roots;
  for (const auto& [id, o] : objects_)
    if (o.creator == localActor_)
      if (engine::GameObject* r = o.root.get()) roots.push_back(r);
  for (engine::GameObject* r : roots) destroy(r);
  return true;
}

void RealtimeClient::destroyRecord(int32_t rootViewId) {
  auto it = objects_.find(rootViewId);
  if (it == objects_.end()) return;
  // The record is moved out and erased before the object is destroyed, because unbindView() takes
  // a record still present for a destroy the room has to hear of.
  NetObject record = std::move(it->second);
  objects_.erase(it);
  for (int32_t id : record.viewIds) views_.erase(id);
  if (engine::GameObject* root = record.root.get()) device_.world().destroy(root);
}

// Removes the room's instantiated objects and forgets the room, without a message or a report;
// callers set state_ and tell listeners. Scene views stay registered in views_, as they have no
// record in objects_. The keys are copied first because destroyRecord() erases from the map.
void RealtimeClient::leaveRoomLocally() {
  std::vector<int32_t> roots;
  for (const auto& [id, o] : objects_) roots.push_back(id);
  for (int32_t id : roots) destroyRecord(id);
  room_.reset();
  localActor_ = 0;
  nextViewSlot_ = 1;
}

// True means queued, not delivered: the call goes to the server, and no handler is run from here.
// Encoding happens inside queue(), so a ProtocolError over the parameters turns into false and a
// log line.
bool RealtimeClient::sendCall(NetworkView& view, const std::string& name, RpcTarget target, int32_t targetActor,
                              std::vector<Value> args) {
  if (!room_ || state_ != ClientState::Joined) {
    device_.log().warn("room service: remote call '{}' outside a room", name);
    return false;
  }
  if (view.viewId_ == 0) {
    device_.log().warn("room service: remote call '{}' on a view the room does not know", name);
    return false;
  }
  try {
    queue(pr::Rpc{.viewId = view.viewId_, .name = name, .target = target, .targetActor = targetActor,
                  .args = std::move(args)});
  } catch (const pr::ProtocolError& e) {
    device_.log().warn("room service: remote call '{}' not sent: {}", name, e.what());
    return false;
  }
  return true;
}

// Say player 2 made a view and player 5 owns it: 2 may give it to 7, 5 may give it back to 2, and
// 7 may ask for it for itself but not for 5. owner_ is not touched here, so isMine() keeps its
// answer until on(OwnerChanged) runs.
bool RealtimeClient::requestOwnership(NetworkView& view, int32_t actorId) {
  if (!room_ || state_ != ClientState::Joined || view.viewId_ == 0 || view.isSceneView() || !player(actorId))
    return false;
  // The creator hands a view to anyone; its owner only back to the creator; anyone else may only
  // ask for it for itself, which the service grants when the creator allowed it (allowTakeover).
  const bool creator = view.creator_ == localActor_;
  const bool handBack = view.owner_ == localActor_ && actorId == view.creator_;
  const bool takeover = actorId == localActor_;
  if (!creator && !handBack && !takeover) {
    device_.log().warn("room service: view {} is player {}'s; only its creator hands it to another player",
                       view.viewId_, view.creator_);
    return false;
  }
  queue(pr::TransferOwnership{.viewId = view.viewId_, .owner = actorId});
  return true;
}

// The right stays with the creator even while someone else owns the view. Actor 0 skips the check
// for presence because it withdraws the permission.
bool RealtimeClient::allowTakeover(NetworkView& view, int32_t actorId) {
  if (!room_ || state_ != ClientState::Joined || view.viewId_ == 0 || view.isSceneView()) return false;
  if (view.creator_ != localActor_ || (actorId != 0 && !player(actorId))) {
    device_.log().warn("room service: only the creator of view {} grants its takeover", view.viewId_);
    return false;
  }
  queue(pr::AllowTakeover{.viewId = view.viewId_, .actor = actorId});
  return true;
}

// ---- listeners --------------------------------------------------------------------------------

void RealtimeClient::addListener(RealtimeListener* listener) {
  // Dead components go first: a new listener at the address of a dead one would otherwise be taken
  // for a duplicate and not added.
  std::erase_if(listeners_, [](const ListenerEntry& e) { return e.isComponent && !e.component; });
  for (const auto& e : listeners_)
    if (e.listener == listener) return;
  // A listener that is a component is watched through a Ref and skipped once it is gone. Any other
  // kind has no such guard and must call removeListener() before it is destroyed.
  auto* component = dynamic_cast<engine::Component*>(listener);
  listeners_.push_back(ListenerEntry{listener, engine::Ref<engine::Component>(component), component != nullptr});
}

void RealtimeClient::removeListener(RealtimeListener* listener) {
  std::erase_if(listeners_, [&](const ListenerEntry& e) { return e.listener == listener; });
}

// Calls `f` for the listeners registered when the report began. One removed or destroyed by an
// earlier handler is skipped, and one added meanwhile hears the next report. A standard exception
// from a handler is logged, so the others still hear.
template <class F>
void RealtimeClient::report(F&& f) {
  const auto listeners = listeners_;  // a report may add or remove listeners
  for (const auto& e : listeners) {
    if (e.isComponent && !e.component) continue;
    const bool still = std::any_of(listeners_.begin(), listeners_.end(),
                                   [&](const ListenerEntry& l) { return l.listener == e.listener; });
    if (!still) continue;
    try {
      f(*e.listener);
    } catch (const std::exception& ex) {
      device_.log().error("room service: a report handler failed: {}", ex.what());
    }
  }
}

// ---- the frame --------------------------------------------------------------------------------

template <class M>
void RealtimeClient::queue(const M& message) {
  // Encoding happens at once, so a ProtocolError reaches the caller and later changes to the data
  // do not matter. Stream ticks go unreliably, as the next one replaces a lost one; everything
  // else is reliable.
  outbox_.push_back(Outgoing{pr::encode(message), !std::is_same_v<M, pr::StreamTick>});
}

void RealtimeClient::flush() {
  if (!host_ || !peerConnected_) return;
  for (const Outgoing& o : outbox_) {
    ENetPacket* packet =
        enet_packet_create(o.bytes.data(), o.bytes.size(), o.reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    // ENet takes over a packet when the send succeeds; after a failure it is still ours to free.
    // The bytes were copied on creation, so outbox_ can be cleared.
    if (enet_peer_send(peer_, o.reliable ? pr::kReliableChannel : pr::kStreamChannel, packet) != 0)
      enet_packet_destroy(packet);
  }
  outbox_.clear();
  enet_host_flush(host_);
}

// One frame's work, in an order that matters. Arrivals are handled first, so the checks below see
// the current state, and streams are written before flush(), so a fresh tick can leave in the same
// frame. pumpNetwork() runs even while dispatch is paused, because ENet acknowledges packets when
// it is serviced.
void RealtimeClient::service() {
  pumpNetwork();
  if (!dispatchPaused_) dispatch();
  const double now = device_.clock().now();

  if (device_.paused() && host_) {
    // A negative pausedSince_ means not paused. With a background time-out of 60 s, the connection
    // is ended at the first call more than 60 s after this moment.
    if (pausedSince_ < 0) pausedSince_ = now;
    if (now - pausedSince_ > backgroundTimeout_ && state_ != ClientState::Disconnecting) {
      device_.log().info("room service: the application stayed in the background over {} s", backgroundTimeout_);
      // Set before disconnect(), which may queue the end report with this cause straight away.
      requestedCause_ = DisconnectCause::BackgroundTimeout;
      disconnect();
    }
  } else if (!device_.paused()) {
    pausedSince_ = -1;
  }

  checkRequestTimeout(now);
  if (!dispatchPaused_ && room_ && state_ == ClientState::Joined && now + kRateSlack >= nextSerialize_) {
    writeStreams();
    // Counted from now and not from the missed time, so a long frame is not followed by a burst.
    // At 10 per second a tick at 2.0 s sets the next to 2.1 s, and a frame at 2.0999995 s still
    // counts as on time through kRateSlack.
    nextSerialize_ = now + 1.0 / serializationRate_;
  }
  if (now + kRateSlack >= nextSend_) {
    flush();
    nextSend_ = now + 1.0 / sendRate_;
  }
}

void RealtimeClient::pumpNetwork() {
  ENetEvent event;
  // host_ is tested on each turn because the disconnect case closes it inside the loop.
  while (host_ && enet_host_service(host_, &event, 0) > 0) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        peerConnected_ = true;
        enet_peer_timeout(peer_, 0, settings_.timeoutMs, settings_.timeoutMs);
        const auto hello = pr::encode(
            pr::Hello{.appVersion = appVersion_, .nickname = nickname_, .userId = userId_, .ticket = identityTicket_});
        // The hello goes straight to the peer and not through outbox_, so it precedes whatever is
        // waiting there.
        enet_peer_send(peer_, pr::kReliableChannel,
                       enet_packet_create(hello.data(), hello.size(), ENET_PACKET_FLAG_RELIABLE));
        if (redirect_) sendRedirectJoin();
        enet_host_flush(host_);
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        const std::span<const uint8_t> bytes(event.packet->data, event.packet->dataLength);
        try {
          auto message = pr::decodeServerMessage(bytes);
          // Noted on arrival and not at dispatch: a connection that ends while its welcome still
          // waits in inbox_ counts as established.
          if (std::holds_alternative<pr::Welcome>(message)) welcomed_ = true;
          if (inbox_.size() < kInboxLimit || !std::holds_alternative<pr::StreamTick>(message))
            inbox_.push_back(std::move(message));
        } catch (const pr::ProtocolError& e) {
          device_.log().warn("room service: dropped a message from the server: {}", e.what());
        }
        // inbox_ keeps the message after this, so the decoded form must hold its own data and not
        // point into the packet.
        enet_packet_destroy(event.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        // ConnectionFailed is what remains for a welcomed connection that ended unasked and
        // without a reason, as on a time-out; the branches below pick the kind for other ends.
        ConnectionEnded end{ConnectionEnded::Kind::ConnectionFailed, causeOf(event.data)};
        if (redirect_ && !disconnectRequested_) {
          // The way to the room's node failed: the player, who was connected, lost the service.
          redirect_.reset();
        } else if (!welcomed_) {
          end.kind = ConnectionEnded::Kind::FailedToConnect;
        } else if (disconnectRequested_) {
          end = {ConnectionEnded::Kind::Disconnected, requestedCause_};
        } else if (event.data != 0) {
          end.kind = ConnectionEnded::Kind::Disconnected;  // the server ended it and said why
        }
        // Queued behind the messages that came before it, so listeners hear those first.
        inbox_.push_back(end);
        closeHost();
        break;
      }
      case ENET_EVENT_TYPE_NONE: break;
    }
  }
}

void RealtimeClient::dispatch() {
  while (!inbox_.empty() && !dispatchPaused_) {
    // Taken out of the queue before it is handled, because a handler may call disconnect(), which
    // can add to inbox_. The pause flag is tested on each turn, so a handler that pauses dispatch
    // keeps the rest waiting in order.
    Incoming incoming = std::move(inbox_.front());
    inbox_.pop_front();
    if (auto* end = std::get_if<ConnectionEnded>(&incoming)) {
      connectionEnded(*end);
      continue;
    }
    try {
      handle(std::get<pr::ServerMessage>(incoming));
    } catch (const std::exception& e) {
      device_.log().error("room service: handling a message failed: {}", e.what());
    }
  }
}

// Puts everything back to the disconnected state first and reports afterwards, so a listener may
// call connect() from its handler. Leaving the room or the lobby is reported before the end
// itself, if it applied.
void RealtimeClient::connectionEnded(const ConnectionEnded& end) {
  lateAnswers_.clear();
  const bool wasInLobby = inLobby_;
  const bool wasInRoom = room_.has_value();
  if (room_) leaveRoomLocally();
  inLobby_ = false;
  roomList_.clear();
  connected_ = false;
  disconnectRequested_ = false;
  redirect_.reset();
  quietLobby_ = false;
  state_ = ClientState::Disconnected;
  device_.log().info("room service: connection ended ({})", disconnectCauseName(end.cause));
  if (wasInRoom) report([](RealtimeListener& l) { l.onLeftRoom(); });
  if (wasInLobby) report([](RealtimeListener& l) { l.onLeftLobby(); });
  switch (end.kind) {
    case ConnectionEnded::Kind::FailedToConnect:
      report([&](RealtimeListener& l) { l.onFailedToConnect(end.cause); });
      break;
    case ConnectionEnded::Kind::Disconnected:
      report([&](RealtimeListener& l) { l.onDisconnected(end.cause); });
      break;
    case ConnectionEnded::Kind::ConnectionFailed:
      report([&](RealtimeListener& l) { l.onConnectionFailed(end.cause); });
      break;
  }
}

void RealtimeClient::handle(pr::ServerMessage& message) {
  // The variant's type picks the on() overload, so a message type added to ServerMessage needs one
  // of its own.
  std::visit([this](const auto& m) { on(m); }, message);
}

void RealtimeClient::on(const pr::Welcome& m) {
  if (redirect_) {  // on the room's node: the join went with the hello
    if (!m.userId.empty()) userId_ = m.userId;
    return;
  }
  // Id and nickname from the welcome win over what this client had. state_ is set before the
  // reports, so a listener may ask for a lobby or a room from its handler.
  connected_ = true;
  if (!m.userId.empty()) userId_ = m.userId;
  localOutside_.userId = userId_;
  if (!m.nickname.empty()) nickname_ = localOutside_.nickname = m.nickname;
  state_ = ClientState::ConnectedToMaster;
  device_.log().info("room service: connected");
  report([](RealtimeListener& l) { l.onConnected(); });
  report([](RealtimeListener& l) { l.onConnectedToMaster(); });
}

void RealtimeClient::on(const pr::LobbyJoined& m) {
  if (state_ != ClientState::JoiningLobby) lateAnswer(pr::MessageType::JoinLobby);  // late, but it counts: in the lobby
  inLobby_ = true;
  lobby_ = m.lobby;
  // A room request may be under way by now; state_ then stays Joining and just inLobby_ is noted.
  if (state_ == ClientState::JoiningLobby || state_ == ClientState::ConnectedToMaster) state_ = ClientState::JoinedLobby;
  if (std::exchange(quietLobby_, false)) return;  // the same lobby, on another node
  roomList_.clear();
  report([](RealtimeListener& l) { l.onJoinedLobby(); });
}

void RealtimeClient::on(const pr::LobbyLeft&) {
  inLobby_ = false;
  roomList_.clear();
  if (state_ == ClientState::JoinedLobby) state_ = ClientState::ConnectedToMaster;
  report([](RealtimeListener& l) { l.onLeftLobby(); });
}

void RealtimeClient::on(const pr::RoomList& m) {
  // A full list replaces what is known, while others are changes to it: a removed entry is
  // dropped, a known room gets new counts and an unknown one is appended.
  if (m.full) roomList_.clear();
  for (const auto& e : m.entries) {
    auto it = std::find_if(roomList_.begin(), roomList_.end(), [&](const RoomInfo& r) { return r.name == e.name; });
    if (e.removed) {
      if (it != roomList_.end()) roomList_.erase(it);
    } else if (it != roomList_.end()) {
      it->playerCount = e.playerCount, it->maxPlayers = e.maxPlayers;
    } else {
      roomList_.push_back(RoomInfo{e.name, e.playerCount, e.maxPlayers});
    }
  }
  report([](RealtimeListener& l) { l.onRoomListUpdate(); });
}

void RealtimeClient::on(const pr::OperationFailed& m) {
  // On another node, the failure is the failure of the request that was sent there.
  const pr::MessageType operation = redirect_ ? redirectFailed(m.operation) : m.operation;
  const bool roomRequest = operation == pr::MessageType::CreateRoom || operation == pr::MessageType::JoinRoom ||
                           operation == pr::MessageType::JoinRandomRoom;
  // The time-out has already ended this request, so a late refusal is only logged; acting on it
  // could report one failure twice or fail a newer request.
  if ((roomRequest || operation == pr::MessageType::JoinLobby) && lateAnswer(operation)) {
    device_.log().info("room service: {} refused after its time-out ({})", pr::messageName(operation),
                       pr::reasonName(m.reason));
    return;
  }
  // A room request or a kick may fail in the ordinary way; anything else refused is a fault here.
  const bool ordinary = roomRequest || operation == pr::MessageType::KickPlayer;
  device_.log().log(ordinary ? spdlog::level::info : spdlog::level::warn, "room service: {} refused: {}",
                    pr::messageName(operation), pr::reasonName(m.reason));
  // back() undoes a join still under way; a refusal that arrives in another state is reported
  // without moving state_.
  const bool joining = state_ == ClientState::Joining;
  auto back = [&] {
    if (joining) state_ = inLobby_ ? ClientState::JoinedLobby : ClientState::ConnectedToMaster;
  };
  switch (operation) {
    case pr::MessageType::CreateRoom:
      back();
      report([&](RealtimeListener& l) { l.onCreateRoomFailed(m.reason); });
      break;
    case pr::MessageType::JoinRoom:
      back();
      report([&](RealtimeListener& l) { l.onJoinRoomFailed(m.reason); });
      break;
    case pr::MessageType::JoinRandomRoom:
      back();
      report([&](RealtimeListener& l) { l.onJoinRandomFailed(m.reason); });
      break;
    case pr::MessageType::JoinLobby:
      if (state_ == ClientState::JoiningLobby) state_ = ClientState::ConnectedToMaster;
      break;
    case pr::MessageType::KickPlayer:
      report([&](RealtimeListener& l) { l.onKickFailed(m.reason); });
      break;
    case pr::MessageType::TransferOwnership:
      report([&](RealtimeListener& l) { l.onOwnershipTransferFailed(m.reason); });
      break;
    default: break;
  }
}

void RealtimeClient::on(const pr::RoomJoined& m) {
  redirect_.reset();
  // The answer to a request that timed out, or to none: nobody waits for this room, so leave it.
  if (lateAnswer(pr::MessageType::JoinRoom) || state_ != ClientState::Joining) {
    device_.log().info("room service: joined room '{}' after the request timed out; leaving it", m.name);
    // The coming RoomLeft answers no request of the game, so it is noted as a late answer and
    // on(RoomLeft) does not take it for the end of a room joined meanwhile.
    lateAnswers_.push_back({pr::MessageType::LeaveRoom, device_.clock().now() + settings_.requestTimeoutMs / 1000.0});
    queue(pr::LeaveRoom{});
    // Joining took it out of its lobby, on the service's side.
    if (inLobby_) {
      inLobby_ = false;
      roomList_.clear();
      if (state_ == ClientState::JoinedLobby) state_ = ClientState::ConnectedToMaster;
      report([](RealtimeListener& l) { l.onLeftLobby(); });
    }
    return;
  }
  inLobby_ = false;  // the server took this client out of its lobby
  roomList_.clear();
  Room room;
  room.name_ = m.name;
  room.options_ = m.options;
  // The list must be in rising actor order, because on(PlayerJoined) finds its place by binary
  // search; the order is taken over from the server.
  for (const auto& e : m.players) room.players_.push_back(playerFrom(e, m.localActor));
  room.properties_ = m.roomProperties;
  localActor_ = m.localActor;
  room_ = std::move(room);
  if (Player* me = room_->findPlayer(localActor_)) {
    me->userId = userId_;
    localOutside_.properties = me->properties;
  }
  state_ = ClientState::Joined;
  // 0 makes the first stream tick due at once, instead of at a time left from an earlier room.
  nextSerialize_ = 0;
  device_.log().info("room service: joined room '{}' as player {} ({} players)", m.name, m.localActor,
                     room_->playerCount());
  if (m.created) report([](RealtimeListener& l) { l.onCreatedRoom(); });
  report([](RealtimeListener& l) { l.onJoinedRoom(); });
}

void RealtimeClient::on(const pr::RoomLeft&) {
  if (state_ != ClientState::Leaving && lateAnswer(pr::MessageType::LeaveRoom)) return;  // a late leave, or of a room joined too late
  const bool wasInRoom = room_.has_value();
  if (room_) leaveRoomLocally();
  if (state_ != ClientState::Leaving) return;
  state_ = ClientState::ConnectedToMaster;
  if (wasInRoom) report([](RealtimeListener& l) { l.onLeftRoom(); });
  report([](RealtimeListener& l) { l.onConnectedToMaster(); });
}

void RealtimeClient::on(const pr::PlayerJoined& m) {
  if (!room_) return;
  auto& players = room_->players_;
  const Player p = playerFrom(m.player, localActor_);
  // Keeps the list in rising actor order: with 1, 2 and 5 present, player 4 goes in before 5.
  auto at = std::lower_bound(players.begin(), players.end(), p.actorId,
                             [](const Player& a, int32_t id) { return a.actorId < id; });
  players.insert(at, p);
  report([&](RealtimeListener& l) { l.onPlayerEnteredRoom(p); });
}

void RealtimeClient::on(const pr::PlayerLeft& m) {
  if (!room_) return;
  const Player* p = room_->player(m.actor);
  if (!p) return;
  // The entry `p` points at is erased next, so the report works on a copy.
  const Player gone = *p;
  std::erase_if(room_->players_, [&](const Player& q) { return q.actorId == m.actor; });
  // The same rule as the server's: the player's objects go, views of others' objects it
  // owned go back to their creators.
  std::vector<int32_t> roots;
  for (const auto& [id, o] : objects_)
    if (o.creator == m.actor) roots.push_back(id);
  for (int32_t id : roots) destroyRecord(id);
  // If player 4 leaves, a view made by 2 and owned by 4 is owned by 2 again; scene views follow
  // the master client by themselves.
  for (auto& [id, slot] : views_)
    if (NetworkView* v = slot.ref.get())
      if (!v->isSceneView() && v->owner_ == m.actor) v->owner_ = v->creator_;
  report([&](RealtimeListener& l) { l.onPlayerLeftRoom(gone); });
}

void RealtimeClient::on(const pr::NicknameChanged& m) {
  if (room_)
    if (Player* p = room_->findPlayer(m.actor)) p->nickname = m.nickname;
}

void RealtimeClient::on(const pr::PlayerProperties& m) {
  if (!room_) return;
  Player* p = room_->findPlayer(m.actor);
  if (!p) return;
  pr::merge(p->properties, m.changed);
  // Kept for the time after this room, so that the next join request carries the same properties.
  if (p->isLocal) localOutside_.properties = p->properties;
  const Player copy = *p;
  report([&](RealtimeListener& l) { l.onPlayerPropertiesUpdate(copy, m.changed); });
}

void RealtimeClient::on(const pr::RoomProperties& m) {
  if (!room_) return;
  pr::merge(room_->properties_, m.changed);
  report([&](RealtimeListener& l) { l.onRoomPropertiesUpdate(m.changed); });
}

void RealtimeClient::on(const pr::RpcCall& m) {
  if (!room_) return;
  NetworkView* view = findView(m.viewId);
  if (!view) {
    device_.log().debug("room service: call '{}' for view {}, which is not here", m.name, m.viewId);
    return;
  }
  auto it = view->rpcs_.find(m.name);
  if (it == view->rpcs_.end()) {
    device_.log().warn("room service: no handler for call '{}' on view {} ('{}')", m.name, m.viewId,
                       view->gameObject().name());
    return;
  }
  const RpcHandler handler = it->second;  // it may unregister itself
  const Player* sender = player(m.sender);
  // The sender may have left by now; the handler then gets a Player with just the actor id. `args`
  // refers to the message, so a handler that needs a parameter later has to copy it.
  const RpcCall call{*view, sender ? *sender : Player{.actorId = m.sender}, m.args};
  try {
    handler(call);
  } catch (const std::exception& e) {
    device_.log().error("room service: call '{}' failed: {}", m.name, e.what());
  }
}

void RealtimeClient::on(const pr::Instantiated& m) {
  if (room_) remoteInstantiate(m);
}

// An object is found by its first view's id; if it is already gone here, nothing happens.
void RealtimeClient::on(const pr::Destroyed& m) { destroyRecord(m.viewId); }

void RealtimeClient::on(const pr::OwnerChanged& m) {
  // From here isMine() changes its answer, so the new owner's device starts writing the view's
  // stream and the former one starts reading it.
  if (NetworkView* v = findView(m.viewId)) v->owner_ = m.owner;
}

void RealtimeClient::on(const pr::StreamTick& m) {
  if (room_)
    for (const auto& e : m.entries) readStream(e);
}

void RealtimeClient::on(const pr::Redirect& m) {
  followRedirect(m);
}

// The service has taken this client out of the room: a member paid to kick it.
void RealtimeClient::on(const pr::Kicked& m) {
  if (!room_) return;
  const Player* k = room_->player(m.byActor);
  // Copied before the room is dropped; if the kicker is not in the list, the name comes from the
  // message.
  const Player kicker = k ? *k : Player{.actorId = m.byActor, .nickname = m.byNickname};
  leaveRoomLocally();
  // A Disconnecting state is kept, since the end of the connection is still to come.
  if (state_ == ClientState::Joined || state_ == ClientState::Leaving) state_ = ClientState::ConnectedToMaster;
  device_.log().info("room service: kicked out of the room by {} (player {})", kicker.nickname, kicker.actorId);
  report([&](RealtimeListener& l) { l.onKickedFromRoom(kicker); });
  report([](RealtimeListener& l) { l.onLeftRoom(); });
  // A listener may have asked to disconnect on hearing it.
  if (state_ == ClientState::ConnectedToMaster) report([](RealtimeListener& l) { l.onConnectedToMaster(); });
}

// Collects the state of the active views this device owns into stream ticks, split by size. A
// standard exception in one view leaves that view out of this tick and does not stop the others.
void RealtimeClient::writeStreams() {
  pr::StreamTick tick;
  size_t packetBytes = 3;
  std::vector<uint8_t> buffer;
  for (auto it = views_.begin(); it != views_.end();) {
    NetworkView* v = it->second.ref.get();
    const int32_t id = it->first;
    if (!v) {
      it = views_.erase(it);
      continue;
    }
    ++it;
    if (!v->gameObject().activeInHierarchy() || !v->isMine()) continue;
    const auto observers = v->observers();
    if (observers.empty()) continue;
    buffer.clear();
    NetworkStream stream = NetworkStream::writing(buffer);
    try {
      // The observers write one after another into the same buffer, so the reading side must run
      // the same observers in the same order and read exactly what was written.
      for (NetworkStreamObserver* o : observers) o->onSerializeNetworkView(stream, *v);
      if (buffer.size() > pr::kMaxStreamEntryBytes)
        throw pr::ProtocolError(pr::Reason::TooLarge, fmt::format("{} bytes, over {}", buffer.size(),
                                                                  pr::kMaxStreamEntryBytes));
    } catch (const std::exception& e) {
      if (!v->streamErrorLogged_) device_.log().warn("room service: the state of view {} not sent: {}", id, e.what());
      v->streamErrorLogged_ = true;
      continue;
    }
    if (buffer.empty()) continue;
    const size_t size = pr::streamEntrySize(id, buffer.size());
    // A full tick is queued and a new one begun: if the budget were 1200 bytes, a tick at 1150
    // would be queued before an entry of 80 is added. The first test keeps an empty tick from
    // being queued, so an entry larger than the budget goes alone.
    if (!tick.entries.empty() &&
        (tick.entries.size() == pr::kMaxStreamEntries || packetBytes + size > pr::kStreamPacketBudget)) {
      queue(tick);
      tick.entries.clear();
      packetBytes = 3;
    }
    tick.entries.push_back(pr::StreamEntry{id, buffer});
    packetBytes += size;
  }
  if (!tick.entries.empty()) queue(tick);
}

// Feeds one view's entry to its observers. An exception ends the reading of this entry, because
// the remaining observers would start at the wrong place; the next tick starts afresh. The failure
// is logged once per view, under the flag that writeStreams() uses too.
void RealtimeClient::readStream(const pr::StreamEntry& entry) {
  NetworkView* v = findView(entry.viewId);
  if (!v || v->isMine()) return;  // not here yet, or a tick sent before the view came to this device
  const auto observers = v->observers();
  if (observers.empty()) return;
  NetworkStream stream = NetworkStream::reading(entry.data);
  try {
    for (NetworkStreamObserver* o : observers) o->onSerializeNetworkView(stream, *v);
  } catch (const std::exception& e) {
    if (!v->streamErrorLogged_) device_.log().warn("room service: the state of view {} does not read: {}", entry.viewId, e.what());
    v->streamErrorLogged_ = true;
  }
}

}  // namespace realtime
