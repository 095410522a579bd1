#pragma once
// The game's client of the room service (brakora-rooms), one per device, on ENet over UDP.
//
// It runs in the device's frame: service() (called at the start of every frame) takes what has
// arrived, dispatches it (state changes, reports to listeners, remote calls, objects, streams),
// writes the state streams of the views this device owns at the serialization rate, and sends
// what is queued at the send rate. Everything happens on the thread that runs the frame. While
// dispatch is paused, messages wait in arrival order and no report is delivered; the connection
// is kept.
//
// Requests answer whether they were sent; their outcome comes back as a report. Nothing here
// throws into per-frame game code except instantiate (so the caller can fall back to another
// template); problems are logged on the device's log.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Device.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "platform/realtime/ClientState.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/Player.h"
#include "platform/realtime/RealtimeListener.h"
#include "platform/realtime/Room.h"
#include "protocol/realtime/Messages.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace engine {
class Component;
class Config;
class GameObject;
}  // namespace engine

namespace realtime {

class RealtimeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ClientSettings {
  std::string host = "127.0.0.1";
  uint16_t port = 5055;
  uint32_t connectTimeoutMs = 10000;  ///< an attempt with no answer this long fails
  uint32_t timeoutMs = 10000;         ///< a connection whose server stops answering this long is lost
  // A lobby or room request with no answer this long fails (a room request reports TimedOut,
  // a lobby join goes back to ConnectedToMaster, a leave leaves here).
  uint32_t requestTimeoutMs = 10000;

  // client.rooms_host, client.rooms_port.
  static ClientSettings fromConfig(const engine::Config& config);
};

class RealtimeClient : public engine::Subsystem {
 public:
  RealtimeClient(engine::Device& device, ClientSettings settings);
  ~RealtimeClient() override;
  RealtimeClient(const RealtimeClient&) = delete;
  RealtimeClient& operator=(const RealtimeClient&) = delete;

  // The device's client, added with the settings of the device's configuration on first use.
  static RealtimeClient& of(engine::Device& device);
  // Adds a client with these settings to the device (tests, a server on another port).
  static RealtimeClient& install(engine::Device& device, ClientSettings settings);
  static RealtimeClient* find(engine::Device& device);

  // ---- connection ----
  // Connects to the service with the game's version string; players of different versions never
  // meet. False when a connection exists or is under way.
  bool connect(const std::string& appVersion);
  void disconnect();
  bool connected() const { return connected_; }  ///< the service accepted this client and it is not gone
  // Connected and not in the middle of a lobby or room change.
  bool connectedAndReady() const;
  ClientState state() const { return state_; }
  std::string stateName() const { return clientStateName(state_); }
  const std::string& appVersion() const { return appVersion_; }
  // How many times a second queued messages go out, and state streams are written (default 20, 10).
  void setSendRate(int perSecond);
  void setSerializationRate(int perSecond);
  int sendRate() const { return sendRate_; }
  int serializationRate() const { return serializationRate_; }
  // While the application is paused the connection is kept this long, then closed (default 60 s).
  void setBackgroundTimeout(float seconds) { backgroundTimeout_ = seconds; }
  float backgroundTimeout() const { return backgroundTimeout_; }
  // The name given in the next hello (empty: the identity ticket's). Once connected the name is
  // the ticket's and does not change.
  void setNickname(const std::string& nickname);
  const std::string& nickname() const { return nickname_; }
  // The id this client gives in its hello (empty: the ticket's name).
  void setUserId(const std::string& userId) { userId_ = userId; }
  const std::string& userId() const { return userId_; }
  // The account server's identity ticket for the player, given in the next hello: the service
  // takes the nickname and user id from it and turns away a hello without a valid one.
  void setIdentityTicket(const std::string& ticket) { identityTicket_ = ticket; }

  // ---- lobby ----
  bool joinLobby(const std::string& name);
  bool leaveLobby();
  bool inLobby() const { return inLobby_; }
  const std::string& lobbyName() const { return lobby_; }
  // The lobby's visible, open rooms, in the order the server made them.
  const std::vector<RoomInfo>& roomList() const { return roomList_; }

  // ---- rooms ----
  // Joins the fullest open room of the lobby that has a free place.
  bool joinRandomRoom(const std::string& lobby = {});
  bool joinRoom(const std::string& name);
  // Creates and joins a room listed in `lobby` (empty: the lobby this client is in). Room names
  // are unique; an empty name lets the server pick one.
  bool createRoom(const std::string& name, const RoomOptions& options, const std::string& lobby = {});
  bool leaveRoom();
  bool inRoom() const { return room_.has_value(); }
  const Room* currentRoom() const { return room_ ? &*room_ : nullptr; }
  // The local player: in a room its entry there, outside one its nickname and properties.
  const Player& localPlayer() const;
  int32_t localActorId() const { return room_ ? localActor_ : 0; }
  bool isMasterClient() const { return room_ && room_->masterClientId() == localActor_; }
  const Player* player(int32_t actorId) const { return room_ ? room_->player(actorId) : nullptr; }

  // Sets keys of the local player's shared properties (a null value removes a key). Outside a
  // room they are kept and sent with the next join. Everyone in the room, this client included,
  // then hears onPlayerPropertiesUpdate with the keys.
  bool setLocalPlayerProperties(const Properties& properties);
  // Sets keys of the room's properties; everyone hears onRoomPropertiesUpdate.
  bool setRoomProperties(const Properties& properties);
  // Asks the service to kick that player out of the room: it hears onKickedFromRoom and may not
  // come back for the service's cool-down. A refusal comes back as onKickFailed. False when the
  // player is not in the room (or is this client).
  bool kickPlayer(int32_t actorId);

  // ---- network objects ----
  // Makes an object from the template at a world pose, created and owned by the local player, and
  // tells the room. Its views get their ids in template order (depth first). Throws when not in a
  // room, for an unknown template (engine::SceneError), for a template that content does not mark
  // "networkInstantiable", or for a template without a view. An object another player makes is
  // built here only from a marked template, too.
  engine::GameObject* instantiate(const std::string& templateName, const engine::Vec3& position,
                                  const engine::Quat& rotation);
  // Destroys a network object created by the local player (the object or any part of it), here and
  // on every device. Destroying the object through the engine does the same.
  bool destroy(engine::GameObject* object);
  // Destroys every object the player created; only the local player's own.
  bool destroyPlayerObjects(const Player& player);
  NetworkView* findView(int32_t viewId) const;

  // ---- dispatch ----
  void service();
  void setDispatchPaused(bool paused) { dispatchPaused_ = paused; }
  bool dispatchPaused() const { return dispatchPaused_; }
  size_t waitingMessages() const { return inbox_.size(); }

  // ---- reports ----
  // A listener that is a component is skipped once it is destroyed; any other must be removed
  // before it goes away.
  void addListener(RealtimeListener* listener);
  void removeListener(RealtimeListener* listener);

  engine::Device& device() const { return device_; }

  // engine::Subsystem
  void beginFrame(engine::Device&) override { service(); }
  void shutdown(engine::Device&) override;

  // Used by NetworkView.
  void bindView(NetworkView& view);
  void unbindView(NetworkView& view);
  bool sendCall(NetworkView& view, const std::string& name, RpcTarget target, int32_t targetActor,
                std::vector<Value> args);
  bool requestOwnership(NetworkView& view, int32_t actorId);
  bool allowTakeover(NetworkView& view, int32_t actorId);

 private:
  // The end of a connection, in arrival order with the messages before it.
  struct ConnectionEnded {
    enum class Kind { FailedToConnect, Disconnected, ConnectionFailed } kind;
    DisconnectCause cause;
  };
  using Incoming = std::variant<protocol::ServerMessage, ConnectionEnded>;
  struct NetObject {
    int32_t creator;
    engine::Ref<engine::GameObject> root;
    engine::GameObject* rootPtr;
    std::vector<int32_t> viewIds;
  };
  struct ViewSlot {
    NetworkView* ptr;
    engine::Ref<NetworkView> ref;
  };
  // The object being built by instantiate or by an arriving object: its views take these ids.
  struct Pending {
    int32_t creator;
    bool allocate;              ///< the local player's: pick free ids
    std::vector<int32_t> ids;   ///< given (remote) or picked (local)
    size_t next = 0;
    std::vector<NetworkView*> views;
  };
  struct ListenerEntry {
    RealtimeListener* listener;
    engine::Ref<engine::Component> component;  ///< set when the listener is a component
    bool isComponent;
  };

  template <class M>
  void queue(const M& message);
  void flush();
  void pumpNetwork();
  void dispatch();
  void handle(protocol::ServerMessage& message);

  // ---- one handler per message from the service ----
  // The service took the hello: the client is connected and knows its user id.
  void on(const protocol::Welcome& m);
  // In the lobby: its room list follows.
  void on(const protocol::LobbyJoined& m);
  // Out of the lobby, at this client's request.
  void on(const protocol::LobbyLeft& m);
  // The whole room list, or the rooms that changed since the last one.
  void on(const protocol::RoomList& m);
  // A request was refused: a room request reports its failure, a lobby join goes back.
  void on(const protocol::OperationFailed& m);
  // In a room (made or joined): its players and properties; its objects follow.
  void on(const protocol::RoomJoined& m);
  // Out of the room, at this client's request.
  void on(const protocol::RoomLeft& m);
  // Another player came into the room.
  void on(const protocol::PlayerJoined& m);
  // A player left the room: its objects go with it.
  void on(const protocol::PlayerLeft& m);
  // A player of the room took another nickname.
  void on(const protocol::NicknameChanged& m);
  // Keys of a player's shared properties changed.
  void on(const protocol::PlayerProperties& m);
  // Keys of the room's properties changed.
  void on(const protocol::RoomProperties& m);
  // A remote call for a view here: its handler runs with the sender the server stamped.
  void on(const protocol::RpcCall& m);
  // Another player's network object: it is built here too.
  void on(const protocol::Instantiated& m);
  // Another player's network object is gone.
  void on(const protocol::Destroyed& m);
  // A view has a new owner.
  void on(const protocol::OwnerChanged& m);
  // One tick of other players' state streams.
  void on(const protocol::StreamTick& m);
  // A room on another node: go there with the ticket and ask again.
  void on(const protocol::Redirect& m);
  // Taken out of the room by a paid kick.
  void on(const protocol::Kicked& m);

  void connectionEnded(const ConnectionEnded& end);
  template <class F>
  void report(F&& f);
  void writeStreams();
  void readStream(const protocol::StreamEntry& entry);
  void notifyInstantiated(engine::GameObject& root, const Pending& pending, const Player& creator);
  // Whether content marks the template as one that may be made over the network.
  bool networkInstantiable(const std::string& templateName);
  engine::GameObject* build(const std::string& templateName, const engine::Vec3& position,
                            const engine::Quat& rotation, Pending& pending);
  void remoteInstantiate(const protocol::Instantiated& m);
  void destroyRecord(int32_t rootViewId);
  // Drops the room: destroys every network object here (without telling anyone).
  void leaveRoomLocally();
  void closeHost();
  int32_t freeViewId(const Pending& pending);
  bool canRequestRoom() const;
  // A lobby or room request went out: its answer is awaited from now.
  void awaitAnswer(protocol::MessageType request);
  void checkRequestTimeout(double now);
  // True (once) for an answer that belongs to a request that already timed out.
  bool lateAnswer(protocol::MessageType request);
  static protocol::MessageType answerKind(protocol::MessageType request);

  // Opens the ENet host and starts the connection; false (with why) when it cannot start.
  bool openConnection(const std::string& host, uint16_t port, DisconnectCause& cause);

  // ---- a room on another node of the service (RealtimeClientRedirect.cpp) ----
  // The request the node answered with a redirect, followed on a new connection: no report
  // tells of the change of node, and the answer there is reported as the request's own.
  struct Redirecting {
    protocol::MessageType operation;
    std::string ticket;
    std::string host;
    uint16_t port;
    bool wasInLobby;  ///< in a lobby before: back in its list there if the request fails
    std::string lobby;
  };
  void followRedirect(const protocol::Redirect& m);
  void sendRedirectJoin();
  // The request failed on the other node: back in the lobby there, quietly; the failure is
  // reported as the request's. Answers the operation to report.
  protocol::MessageType redirectFailed(protocol::MessageType operation);
  std::optional<Redirecting> redirect_;
  bool quietLobby_ = false;  ///< the next lobby joined is that rejoin: not reported

  engine::Device& device_;
  ClientSettings settings_;
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  bool peerConnected_ = false;  ///< ENet's connection is up (the hello went out)
  ClientState state_ = ClientState::Uninitialized;
  bool connected_ = false;
  bool disconnectRequested_ = false;
  DisconnectCause requestedCause_ = DisconnectCause::ClientRequest;
  bool welcomed_ = false;  ///< the server's welcome has arrived (it may wait in the inbox)
  std::string appVersion_, nickname_, userId_, identityTicket_;
  int sendRate_ = 20, serializationRate_ = 10;
  double nextSend_ = 0, nextSerialize_ = 0;
  float backgroundTimeout_ = 60;
  double pausedSince_ = -1;
  bool dispatchPaused_ = false;
  std::deque<Incoming> inbox_;
  struct Outgoing {
    std::vector<uint8_t> bytes;
    bool reliable;
  };
  std::vector<Outgoing> outbox_;

  bool inLobby_ = false;
  std::string lobby_;
  std::vector<RoomInfo> roomList_;

  std::optional<Room> room_;
  int32_t localActor_ = 0;
  Player localOutside_;  ///< the local player outside a room (nickname, properties)

  std::map<int32_t, ViewSlot> views_;
  std::map<int32_t, NetObject> objects_;  ///< by first view id
  int32_t nextViewSlot_ = 1;
  Pending* pending_ = nullptr;

  std::vector<ListenerEntry> listeners_;

  protocol::MessageType awaited_ = protocol::MessageType::JoinLobby;  ///< the lobby or room request under way
  double awaitedSince_ = 0;           ///< clock time it was sent
  struct LateAnswer {
    protocol::MessageType kind;  ///< JoinLobby, JoinRoom (any room request) or LeaveRoom
    double until;                ///< clock time after which it is no longer expected
  };
  std::deque<LateAnswer> lateAnswers_;  ///< answers to timed-out requests, in the order they were asked
};

}  // namespace realtime
