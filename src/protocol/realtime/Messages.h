#pragma once
// The messages of the room protocol. Every packet is one message:
//
//   [protocol version: u8] [message type: u8] [fields of that type, in the order listed below]
//
// Each message lists its fields once, in io(), for both directions of the codec (FieldWriter and
// FieldReader), so encoding and decoding cannot drift apart. Client messages go to the server,
// server messages to clients; the state-stream tick is the same message both ways (the server
// relays the owner's tick to everyone else in the room).
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "protocol/realtime/Limits.h"
#include "protocol/realtime/Reason.h"
#include "protocol/realtime/Value.h"
#include "protocol/realtime/Wire.h"

namespace realtime::protocol {

enum class MessageType : uint8_t {
  // client -> server
  Hello = 1,
  SetNickname = 2,
  JoinLobby = 3,
  LeaveLobby = 4,
  CreateRoom = 5,
  JoinRoom = 6,
  JoinRandomRoom = 7,
  LeaveRoom = 8,
  SetPlayerProperties = 9,
  SetRoomProperties = 10,
  Rpc = 11,
  Instantiate = 12,
  Destroy = 13,
  TransferOwnership = 14,
  // both ways
  StreamTick = 15,
  // client -> server
  JoinWithTicket = 16,
  KickPlayer = 17,
  AllowTakeover = 18,
  // server -> client
  Welcome = 64,
  LobbyJoined = 65,
  LobbyLeft = 66,
  RoomList = 67,
  OperationFailed = 68,
  RoomJoined = 69,
  RoomLeft = 70,
  PlayerJoined = 71,
  PlayerLeft = 72,
  NicknameChanged = 73,
  PlayerProperties = 74,
  RoomProperties = 75,
  RpcCall = 76,
  Instantiated = 77,
  Destroyed = 78,
  OwnerChanged = 79,
  Redirect = 80,
  Kicked = 81,
};

// The client's message types end here (an operation in a failure answer is one of them).
inline constexpr MessageType kLastClientMessage = MessageType::AllowTakeover;

const char* messageName(MessageType type);

// Who a remote call goes to. Every call passes through the server, which delivers it in the order
// it relays calls, stamped with the true sender.
enum class RpcTarget : uint8_t {
  All = 0,           ///< everyone in the room, the sender included
  Others = 1,        ///< everyone but the sender
  MasterClient = 2,  ///< the room's master client
  Player = 3,        ///< one player (targetActor)
};

// Writes the fields of a message. The limits are checked on the way out too, so a message that
// leaves is one that the other end accepts.
class FieldWriter {
 public:
  explicit FieldWriter(WireWriter& w) : w_(w) {}
  void u8(const uint8_t& v) { w_.u8(v); }
  void u16(const uint16_t& v) { w_.uvarint(v); }
  void flag(const bool& v) { w_.boolean(v); }
  void actor(const int32_t& v);
  void viewId(const int32_t& v);
  void f32(const float& v) { w_.f32(v); }
  void vec3(const glm::vec3& v) { w_.vec3(v); }
  void quat(const glm::quat& q) { w_.quat(q); }
  void name(const std::string& s, const char* what, bool allowEmpty = false);
  void text(const std::string& s, size_t maxBytes, const char* what);
  void properties(const Properties& p, uint32_t maxKeys, const char* what);
  void values(const std::vector<Value>& v, uint32_t maxCount, size_t maxBytes, const char* what);
  void bytes(const std::vector<uint8_t>& b, size_t maxBytes, const char* what);
  template <class E>
  void enumeration(const E& e, E end, const char* what);  ///< values below `end`
  template <class T>
  void list(const std::vector<T>& items, uint32_t max, const char* what) {
    if (items.size() > max) throw ProtocolError(Reason::TooLarge, std::string(what) + ": too many entries");
    w_.uvarint(items.size());
    for (const T& item : items) const_cast<T&>(item).io(*this);  // io() only reads through a writer
  }

 private:
  WireWriter& w_;
};

// Reads the fields of a message, refusing whatever breaks a limit.
class FieldReader {
 public:
  explicit FieldReader(WireReader& r) : r_(r) {}
  void u8(uint8_t& v) { v = r_.u8(); }
  void u16(uint16_t& v) {
    const uint64_t raw = r_.uvarint();
    if (raw > 0xFFFF) throw ProtocolError(Reason::Malformed, "a port over 65535");
    v = static_cast<uint16_t>(raw);
  }
  void flag(bool& v) { v = r_.boolean(); }
  void actor(int32_t& v);
  void viewId(int32_t& v);
  void f32(float& v) { v = r_.f32(); }
  void vec3(glm::vec3& v) { v = r_.vec3(); }
  void quat(glm::quat& q) { q = r_.quat(); }
  void name(std::string& s, const char* what, bool allowEmpty = false);
  void text(std::string& s, size_t maxBytes, const char* what) { s = r_.text(maxBytes, what); }
  void properties(Properties& p, uint32_t maxKeys, const char* what);
  void values(std::vector<Value>& v, uint32_t maxCount, size_t maxBytes, const char* what);
  void bytes(std::vector<uint8_t>& b, size_t maxBytes, const char* what);
  template <class E>
  void enumeration(E& e, E end, const char* what);  ///< values below `end`
  template <class T>
  void list(std::vector<T>& items, uint32_t max, const char* what) {
    const uint32_t n = r_.count(max, what);
    // Each entry takes at least one byte, so a count beyond the bytes left is a lie.
    if (n > r_.remaining()) throw ProtocolError(Reason::Malformed, std::string(what) + ": count beyond the packet");
    items.clear();
    items.resize(n);
    for (T& item : items) item.io(*this);
  }

 private:
  WireReader& r_;
};

// Names (nicknames, rooms, lobbies, templates, calls, keys): UTF-8, at most kMaxNameBytes, no
// control characters.
bool validName(const std::string& s, bool allowEmpty = false);

// Whether a player's (or a room's) whole set of properties keeps to the limits.
bool playerPropertiesWithinLimits(const Properties& p);
bool roomPropertiesWithinLimits(const Properties& p);

struct RoomOptions {
  bool open = true;            ///< others may join
  bool visible = true;         ///< listed in its lobby
  bool publishUserId = false;  ///< players see each other's user ids
  uint8_t maxPlayers = 0;      ///< 0: the server's limit
  template <class IO>
  void io(IO& f) {
    f.flag(open), f.flag(visible), f.flag(publishUserId), f.u8(maxPlayers);
  }
  bool operator==(const RoomOptions&) const = default;
};

struct PlayerEntry {
  int32_t actor = 0;
  std::string nickname;
  std::string userId;  ///< empty unless the room publishes user ids
  Properties properties;
  template <class IO>
  void io(IO& f) {
    f.actor(actor), f.name(nickname, "nickname", true), f.name(userId, "user id", true);
    f.properties(properties, kMaxPlayerPropertyKeys, "player properties");
  }
  bool operator==(const PlayerEntry&) const = default;
};

struct ViewEntry {
  int32_t viewId = 0;
  int32_t owner = 0;
  template <class IO>
  void io(IO& f) {
    f.viewId(viewId), f.actor(owner);
  }
  bool operator==(const ViewEntry&) const = default;
};

struct RoomListEntry {
  std::string name;
  uint8_t playerCount = 0;
  uint8_t maxPlayers = 0;
  bool removed = false;  ///< in an update: the room is gone from the list
  template <class IO>
  void io(IO& f) {
    f.name(name, "room name"), f.u8(playerCount), f.u8(maxPlayers), f.flag(removed);
  }
  bool operator==(const RoomListEntry&) const = default;
};

struct StreamEntry {
  int32_t viewId = 0;
  std::vector<uint8_t> data;  ///< the values the view's owner wrote this tick
  template <class IO>
  void io(IO& f) {
    f.viewId(viewId), f.bytes(data, kMaxStreamEntryBytes, "view state");
  }
  bool operator==(const StreamEntry&) const = default;
};

#define REALTIME_MESSAGE(Name)                               \
  static constexpr MessageType kType = MessageType::Name;    \
  bool operator==(const Name&) const = default;

// ---- client -> server -------------------------------------------------------------------

struct Hello {
  REALTIME_MESSAGE(Hello)
  std::string appVersion;  ///< peers of different app versions never meet
  std::string nickname;    ///< empty, or the name the ticket is for
  std::string userId;      ///< empty, or the name the ticket is for
  std::string ticket;      ///< the account server's identity ticket: who this player is
  template <class IO>
  void io(IO& f) {
    f.text(appVersion, kMaxAppVersionBytes, "app version"), f.name(nickname, "nickname", true);
    f.name(userId, "user id", true), f.text(ticket, kMaxTicketBytes, "ticket");
  }
};

struct SetNickname {
  REALTIME_MESSAGE(SetNickname)
  std::string nickname;
  template <class IO>
  void io(IO& f) {
    f.name(nickname, "nickname", true);
  }
};

struct JoinLobby {
  REALTIME_MESSAGE(JoinLobby)
  std::string lobby;  ///< empty: the default lobby
  template <class IO>
  void io(IO& f) {
    f.name(lobby, "lobby", true);
  }
};

struct LeaveLobby {
  REALTIME_MESSAGE(LeaveLobby)
  template <class IO>
  void io(IO&) {}
};

struct CreateRoom {
  REALTIME_MESSAGE(CreateRoom)
  std::string name;   ///< empty: the server picks a free name
  std::string lobby;  ///< the lobby that lists the room
  RoomOptions options;
  Properties playerProperties;  ///< the creator's properties, set before the room was joined
  template <class IO>
  void io(IO& f) {
    f.name(name, "room name", true), f.name(lobby, "lobby", true), options.io(f);
    f.properties(playerProperties, kMaxPlayerPropertyKeys, "player properties");
  }
};

struct JoinRoom {
  REALTIME_MESSAGE(JoinRoom)
  std::string name;
  Properties playerProperties;
  template <class IO>
  void io(IO& f) {
    f.name(name, "room name"), f.properties(playerProperties, kMaxPlayerPropertyKeys, "player properties");
  }
};

struct JoinRandomRoom {
  REALTIME_MESSAGE(JoinRandomRoom)
  std::string lobby;
  Properties playerProperties;
  template <class IO>
  void io(IO& f) {
    f.name(lobby, "lobby", true), f.properties(playerProperties, kMaxPlayerPropertyKeys, "player properties");
  }
};

struct LeaveRoom {
  REALTIME_MESSAGE(LeaveRoom)
  template <class IO>
  void io(IO&) {}
};

struct SetPlayerProperties {
  REALTIME_MESSAGE(SetPlayerProperties)
  Properties properties;
  template <class IO>
  void io(IO& f) {
    f.properties(properties, kMaxPropertiesPerUpdate, "player properties");
  }
};

struct SetRoomProperties {
  REALTIME_MESSAGE(SetRoomProperties)
  Properties properties;
  template <class IO>
  void io(IO& f) {
    f.properties(properties, kMaxPropertiesPerUpdate, "room properties");
  }
};

struct Rpc {
  REALTIME_MESSAGE(Rpc)
  int32_t viewId = 0;
  std::string name;
  RpcTarget target = RpcTarget::All;
  int32_t targetActor = 0;  ///< for RpcTarget::Player
  std::vector<Value> args;
  template <class IO>
  void io(IO& f) {
    f.viewId(viewId), f.name(name, "call name");
    f.enumeration(target, static_cast<RpcTarget>(4), "call target");
    f.actor(targetActor), f.values(args, kMaxCallParameters, kMaxCallParameterBytes, "call parameters");
  }
};

struct Instantiate {
  REALTIME_MESSAGE(Instantiate)
  std::string templateName;
  glm::vec3 position{0};
  glm::quat rotation{1, 0, 0, 0};
  std::vector<int32_t> viewIds;  ///< the object's views in template order; the first names the object
  template <class IO>
  void io(IO& f) {
    f.name(templateName, "template"), f.vec3(position), f.quat(rotation);
    idList(f, viewIds);
  }
  // A list of view ids, one to kMaxViewsPerObject of them.
  template <class IO>
  static void idList(IO& f, std::vector<int32_t>& ids);
};

struct Destroy {
  REALTIME_MESSAGE(Destroy)
  int32_t viewId = 0;  ///< the object's first view
  template <class IO>
  void io(IO& f) {
    f.viewId(viewId);
  }
};

struct TransferOwnership {
  REALTIME_MESSAGE(TransferOwnership)
  int32_t viewId = 0;
  int32_t owner = 0;
  template <class IO>
  void io(IO& f) {
    f.viewId(viewId), f.actor(owner);
  }
};

// One tick of state streams: every view the sender owns and wrote this tick.
struct StreamTick {
  REALTIME_MESSAGE(StreamTick)
  std::vector<StreamEntry> entries;
  template <class IO>
  void io(IO& f) {
    f.list(entries, kMaxStreamEntries, "stream entries");
  }
};

// Enters a room on another node of the service, which sent this client here with a ticket (see
// Redirect): the ticket names the room (or the lobby to pick one from) and what to do there.
struct JoinWithTicket {
  REALTIME_MESSAGE(JoinWithTicket)
  std::string ticket;
  Properties playerProperties;
  template <class IO>
  void io(IO& f) {
    f.text(ticket, kMaxTicketBytes, "ticket");
    f.properties(playerProperties, kMaxPlayerPropertyKeys, "player properties");
  }
};

// A paid kick: the server takes the target out of the room (it hears Kicked), keeps it from
// coming back for the cool-down, and refuses the kicker another kick until then. The kicker is
// the sender as the server knows it; nothing in the message names it.
struct KickPlayer {
  REALTIME_MESSAGE(KickPlayer)
  int32_t targetActor = 0;
  template <class IO>
  void io(IO& f) {
    f.actor(targetActor);
  }
};

// The creator of an object lets one member take one of its views over (the driver, the view of a
// car it made): the server then accepts that member's own TransferOwnership of that view to
// itself. One member at a time: a new grant replaces the last; actor 0 withdraws it. Only the
// creator may grant, and the grant ends when the member leaves.
struct AllowTakeover {
  REALTIME_MESSAGE(AllowTakeover)
  int32_t viewId = 0;
  int32_t actor = 0;
  template <class IO>
  void io(IO& f) {
    f.viewId(viewId), f.actor(actor);
  }
};

// ---- server -> client -------------------------------------------------------------------

struct Welcome {
  REALTIME_MESSAGE(Welcome)
  std::string userId;
  std::string nickname;  ///< the name the service knows this player by (its ticket's)
  template <class IO>
  void io(IO& f) {
    f.name(userId, "user id", true), f.name(nickname, "nickname", true);
  }
};

struct LobbyJoined {
  REALTIME_MESSAGE(LobbyJoined)
  std::string lobby;
  template <class IO>
  void io(IO& f) {
    f.name(lobby, "lobby", true);
  }
};

struct LobbyLeft {
  REALTIME_MESSAGE(LobbyLeft)
  template <class IO>
  void io(IO&) {}
};

struct RoomList {
  REALTIME_MESSAGE(RoomList)
  bool full = false;  ///< the whole list (on joining the lobby); otherwise the rooms that changed
  std::vector<RoomListEntry> entries;
  template <class IO>
  void io(IO& f) {
    f.flag(full), f.list(entries, kMaxListEntries, "room list");
  }
};

struct OperationFailed {
  REALTIME_MESSAGE(OperationFailed)
  MessageType operation = MessageType::Hello;  ///< the request that failed
  Reason reason = Reason::None;
  template <class IO>
  void io(IO& f) {
    f.enumeration(operation, static_cast<MessageType>(static_cast<uint8_t>(kLastClientMessage) + 1), "operation");
    f.enumeration(reason, Reason::Count, "reason");
  }
};

struct RoomJoined {
  REALTIME_MESSAGE(RoomJoined)
  bool created = false;  ///< this player made the room
  std::string name;
  RoomOptions options;
  int32_t localActor = 0;
  std::vector<PlayerEntry> players;  ///< in actor order, the joining player included
  Properties roomProperties;
  template <class IO>
  void io(IO& f) {
    f.flag(created), f.name(name, "room name"), options.io(f), f.actor(localActor);
    f.list(players, kMaxPlayersPerRoom, "players");
    f.properties(roomProperties, kMaxRoomPropertyKeys, "room properties");
  }
};

struct RoomLeft {
  REALTIME_MESSAGE(RoomLeft)
  template <class IO>
  void io(IO&) {}
};

struct PlayerJoined {
  REALTIME_MESSAGE(PlayerJoined)
  PlayerEntry player;
  template <class IO>
  void io(IO& f) {
    player.io(f);
  }
};

struct PlayerLeft {
  REALTIME_MESSAGE(PlayerLeft)
  int32_t actor = 0;
  template <class IO>
  void io(IO& f) {
    f.actor(actor);
  }
};

struct NicknameChanged {
  REALTIME_MESSAGE(NicknameChanged)
  int32_t actor = 0;
  std::string nickname;
  template <class IO>
  void io(IO& f) {
    f.actor(actor), f.name(nickname, "nickname", true);
  }
};

struct PlayerProperties {
  REALTIME_MESSAGE(PlayerProperties)
  int32_t actor = 0;
  Properties changed;  ///< the keys set (a null value: removed)
  template <class IO>
  void io(IO& f) {
    f.actor(actor), f.properties(changed, kMaxPropertiesPerUpdate, "player properties");
  }
};

struct RoomProperties {
  REALTIME_MESSAGE(RoomProperties)
  int32_t actor = 0;  ///< who set them
  Properties changed;
  template <class IO>
  void io(IO& f) {
    f.actor(actor), f.properties(changed, kMaxPropertiesPerUpdate, "room properties");
  }
};

struct RpcCall {
  REALTIME_MESSAGE(RpcCall)
  int32_t sender = 0;  ///< stamped by the server
  int32_t viewId = 0;
  std::string name;
  std::vector<Value> args;
  template <class IO>
  void io(IO& f) {
    f.actor(sender), f.viewId(viewId), f.name(name, "call name");
    f.values(args, kMaxCallParameters, kMaxCallParameterBytes, "call parameters");
  }
};

struct Instantiated {
  REALTIME_MESSAGE(Instantiated)
  int32_t creator = 0;
  std::string templateName;
  glm::vec3 position{0};
  glm::quat rotation{1, 0, 0, 0};
  std::vector<ViewEntry> views;  ///< template order, with each view's current owner
  template <class IO>
  void io(IO& f) {
    f.actor(creator), f.name(templateName, "template"), f.vec3(position), f.quat(rotation);
    f.list(views, kMaxViewsPerObject, "views");
    if (views.empty()) throw ProtocolError(Reason::Malformed, "an object without views");
  }
};

struct Destroyed {
  REALTIME_MESSAGE(Destroyed)
  int32_t viewId = 0;
  template <class IO>
  void io(IO& f) {
    f.viewId(viewId);
  }
};

struct OwnerChanged {
  REALTIME_MESSAGE(OwnerChanged)
  int32_t viewId = 0;
  int32_t owner = 0;
  template <class IO>
  void io(IO& f) {
    f.viewId(viewId), f.actor(owner);
  }
};

// The room for a join, random join or create is on another node: the client connects there (the
// same hello) and sends JoinWithTicket with this ticket. The answer there is the answer to
// `operation`.
struct Redirect {
  REALTIME_MESSAGE(Redirect)
  MessageType operation = MessageType::JoinRoom;
  std::string host;
  uint16_t port = 0;
  std::string ticket;
  template <class IO>
  void io(IO& f) {
    f.enumeration(operation, static_cast<MessageType>(static_cast<uint8_t>(kLastClientMessage) + 1),
                  "operation");
    f.text(host, kMaxNameBytes, "host");
    f.u16(port);
    f.text(ticket, kMaxTicketBytes, "ticket");
  }
};

// This client was kicked out of its room by that player (it is out already; no RoomLeft follows).
struct Kicked {
  REALTIME_MESSAGE(Kicked)
  int32_t byActor = 0;
  std::string byNickname;
  template <class IO>
  void io(IO& f) {
    f.actor(byActor), f.name(byNickname, "nickname", true);
  }
};

#undef REALTIME_MESSAGE

using ClientMessage = std::variant<Hello, SetNickname, JoinLobby, LeaveLobby, CreateRoom, JoinRoom, JoinRandomRoom,
                                   LeaveRoom, SetPlayerProperties, SetRoomProperties, Rpc, Instantiate, Destroy,
                                   TransferOwnership, StreamTick, JoinWithTicket, KickPlayer, AllowTakeover>;
using ServerMessage = std::variant<Welcome, LobbyJoined, LobbyLeft, RoomList, OperationFailed, RoomJoined, RoomLeft,
                                   PlayerJoined, PlayerLeft, NicknameChanged, PlayerProperties, RoomProperties,
                                   RpcCall, Instantiated, Destroyed, OwnerChanged, StreamTick, Redirect, Kicked>;

// One lambda per message type for std::visit over a ClientMessage or ServerMessage.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

struct Header {
  uint8_t version = kProtocolVersion;
  MessageType type = MessageType::Hello;
};
// The first two bytes; a shorter packet is malformed. The version is not checked here.
Header readHeader(std::span<const uint8_t> packet);

// One packet holding the message.
template <class M>
std::vector<uint8_t> encode(const M& message) {
  std::vector<uint8_t> out;
  out.reserve(32);
  WireWriter w(out);
  w.u8(kProtocolVersion);
  w.u8(static_cast<uint8_t>(M::kType));
  FieldWriter f(w);
  const_cast<M&>(message).io(f);  // io() only reads through a writer
  return out;
}
std::vector<uint8_t> encode(const ClientMessage& message);
std::vector<uint8_t> encode(const ServerMessage& message);

// Decode one packet. A packet of another protocol version, of an unknown or wrong-direction type,
// over the client packet size (client messages), breaking a limit, short, or with bytes left over
// is a ProtocolError that names the reason.
ClientMessage decodeClientMessage(std::span<const uint8_t> packet);
ServerMessage decodeServerMessage(std::span<const uint8_t> packet);

// The entries of a state-stream packet, viewed in place (the server relays them without copies).
struct StreamEntryView {
  int32_t viewId;
  std::span<const uint8_t> data;
};
void parseStreamTick(std::span<const uint8_t> packet, std::vector<StreamEntryView>& out);
// The bytes one entry of `dataBytes` takes in a state-stream packet.
size_t streamEntrySize(int32_t viewId, size_t dataBytes);

// ---- template definitions -----------------------------------------------------------------

template <class E>
void FieldWriter::enumeration(const E& e, E, const char*) {
  w_.u8(static_cast<uint8_t>(e));
}

template <class E>
void FieldReader::enumeration(E& e, E end, const char* what) {
  const uint8_t v = r_.u8();
  if (v >= static_cast<uint8_t>(end))
    throw ProtocolError(Reason::Malformed, std::string(what) + ": unknown value " + std::to_string(v));
  e = static_cast<E>(v);
}

template <class IO>
void Instantiate::idList(IO& f, std::vector<int32_t>& ids) {
  struct Id {
    int32_t v = 0;
    void io(IO& g) { g.viewId(v); }
  };
  std::vector<Id> list;
  if constexpr (std::is_same_v<IO, FieldWriter>) {
    if (ids.empty()) throw ProtocolError(Reason::Malformed, "an object without views");
    for (int32_t id : ids) list.push_back({id});
    f.list(list, kMaxViewsPerObject, "view ids");
  } else {
    f.list(list, kMaxViewsPerObject, "view ids");
    if (list.empty()) throw ProtocolError(Reason::Malformed, "an object without views");
    ids.clear();
    for (const Id& id : list) ids.push_back(id.v);
  }
}

}  // namespace realtime::protocol
