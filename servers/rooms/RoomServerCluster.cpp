// The room server as one node of several: the directory, redirects and join tickets.
//
// A node decides what it can with what it knows (its own rooms exactly, the others' from the
// directory's last read) and asks the directory only for what must be atomic or fresh: a name is
// reserved before a room of that name is made anywhere, and a random join looks at the rooms
// again first. A player for a room elsewhere is sent there with a ticket that says what it may
// do there; the node there checks the ticket and does it.
#include <chrono>
#include <random>

#include <fmt/format.h>

#include "protocol/ticket/SignedTicket.h"
#include "servers/rooms/Outbox.h"
#include "servers/rooms/RoomServer.h"

namespace roomserver {

using namespace realtime::protocol;

namespace {
double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
std::string claimOf(const ::protocol::Ticket& t, const char* name) {
  auto it = t.claims.find(name);
  return it == t.claims.end() ? std::string() : it->second;
}
const char* flag(bool b) { return b ? "1" : "0"; }
}  // namespace

void RoomServer::startCluster() {
  ::protocol::checkTicketKey(settings_.joinTicketKey);
  DirectorySettings d;
  d.url = settings_.directory;
  d.host = settings_.publicHost.empty() ? settings_.listen : settings_.publicHost;
  d.port = settings_.publicPort ? settings_.publicPort : port_;
  d.nodeId = settings_.nodeId.empty() ? fmt::format("{}:{}", d.host, d.port) : settings_.nodeId;
  d.refreshMs = settings_.directoryRefreshMs;
  d.ttlMs = settings_.directoryTtlMs;
  nodeId_ = d.nodeId;
  try {
    directory_ = std::make_unique<RoomDirectory>(d, log_, &metrics_.directoryErrors(), &metrics_.directoryLatency());
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error(fmt::format("rooms.directory: {}", e.what()));
  }
  // Names the server picks start at a random number, so that two nodes seldom pick the same.
  random_.seed(std::random_device()());
  nextRoomNumber_ = std::uniform_int_distribution<uint64_t>(1, 1'000'000'000)(random_);
  log_->info("node '{}' joins the directory at {}", nodeId_, RoomDirectory::describe(d.url));
}

Session* RoomServer::stillHere(uint32_t id) {
  auto it = sessions_.find(id);
  if (it == sessions_.end() || it->second->closing || !it->second->greeted) return nullptr;
  it->second->waiting = false;
  return it->second.get();
}

void RoomServer::redirect(Session& s, MessageType operation, const DirectoryNode& node,
                          std::map<std::string, std::string> claims) {
  ::protocol::Ticket t;
  t.kind = "join";
  t.subject = s.userId;
  claims["node"] = node.id;
  claims["app"] = s.appVersion;
  t.claims = std::move(claims);
  t.expiresAt = ::protocol::ticketClockNow() + settings_.ticketSeconds;
  log_->info("peer {}: {} goes to node '{}' ({}:{}) for room '{}'", s.id, messageName(operation), node.id, node.host,
             node.port, t.claims["room"]);
  metrics_.redirected();
  ++sentSince_[node.id];
  Outbox::send(s, Redirect{.operation = operation,
                           .host = node.host,
                           .port = node.port,
                           .ticket = ::protocol::signTicket(std::move(t), settings_.joinTicketKey)});
}

void RoomServer::clusterCreate(Session& s, const std::string& name, const std::string& lobbyName,
                               const RoomOptions& options, Properties properties) {
  const auto snap = directory_->snapshot();
  if (snap->room(s.appVersion, name)) return fail(s, MessageType::CreateRoom, Reason::RoomNameTaken);
  // The least loaded node (the fewest players in rooms) takes the room; this one among equals
  // (no redirect), otherwise one of the equals at random, so that nodes deciding at the same
  // moment spread their rooms.
  const DirectoryNode* target = nullptr;
  size_t least = playersInRooms_;
  size_t ties = 0;
  for (const auto& n : snap->nodes) {
    auto sent = sentSince_.find(n.id);
    const size_t load = n.players + (sent == sentSince_.end() ? 0 : sent->second);
    if (load < least) {
      least = load, target = &n, ties = 1;
    } else if (load == least && target && std::uniform_int_distribution<size_t>(0, ties++)(random_) == 0) {
      target = &n;
    }
  }
  const std::string targetId = target ? target->id : nodeId_;
  // A reservation for another node must last until the player gets there; the node renews it
  // once the room is made.
  const uint32_t ttl = target ? settings_.ticketSeconds * 1000 + settings_.directoryTtlMs : settings_.directoryTtlMs;
  s.waiting = true;
  const DirectoryNode there = target ? *target : DirectoryNode{};
  directory_->reserve(RoomDirectory::nameKey(s.appVersion, name), targetId, ttl,
                      [this, id = s.id, name, lobbyName, options, properties = std::move(properties), there](
                          bool ok, bool reachable) mutable {
                        Session* s = stillHere(id);
                        if (!s) return;
                        if (reachable && !ok) return fail(*s, MessageType::CreateRoom, Reason::RoomNameTaken);
                        if (rooms_.count(key(s->appVersion, name)))
                          return fail(*s, MessageType::CreateRoom, Reason::RoomNameTaken);
                        if (!reachable) {
                          // Players still play: the room is made here, its name checked on this node only.
                          log_->warn("room '{}' made without the directory: its name is checked on this node only",
                                     name);
                          return openRoom(*s, name, lobbyName, options, std::move(properties));
                        }
                        if (there.id.empty()) return openRoom(*s, name, lobbyName, options, std::move(properties));
                        redirect(*s, MessageType::CreateRoom, there,
                                 {{"op", "create"},
                                  {"room", name},
                                  {"lobby", lobbyName},
                                  {"open", flag(options.open)},
                                  {"visible", flag(options.visible)},
                                  {"publish", flag(options.publishUserId)},
                                  {"max", std::to_string(options.maxPlayers)}});
                      });
}

void RoomServer::clusterJoin(Session& s, const JoinRoom& m) {
  const auto snap = directory_->snapshot();
  if (const DirectoryRoom* room = snap->room(s.appVersion, m.name)) {
    if (const DirectoryNode* node = snap->node(room->node))
      return redirect(s, MessageType::JoinRoom, *node, {{"op", "join"}, {"room", m.name}});
  }
  // Made since the last read, or hidden: the name says where it is.
  s.waiting = true;
  directory_->lookup(RoomDirectory::nameKey(s.appVersion, m.name), [this, id = s.id, name = m.name](std::string node) {
    Session* s = stillHere(id);
    if (!s) return;
    const auto snap = directory_->snapshot();
    const DirectoryNode* there = node.empty() || node == nodeId_ ? nullptr : snap->node(node);
    if (!there) return fail(*s, MessageType::JoinRoom, Reason::RoomNotFound);
    redirect(*s, MessageType::JoinRoom, *there, {{"op", "join"}, {"room", name}});
  });
}

void RoomServer::clusterJoinRandom(Session& s, const std::string& lobbyName, Properties properties) {
  // The other nodes' counts are read again first, so rooms fill up across nodes as on one.
  s.waiting = true;
  directory_->refreshNow([this, id = s.id, lobbyName, properties = std::move(properties)]() mutable {
    Session* s = stillHere(id);
    if (!s) return;
    Room* local = bestRoom(s->appVersion, lobbyName, s);
    const auto snap = directory_->snapshot();
    const DirectoryRoom* remote = nullptr;
    for (const auto& n : snap->nodes)
      for (const auto& r : n.rooms)
        if (r.app == s->appVersion && r.lobby == lobbyName && r.open && r.visible && r.players < r.maxPlayers &&
            (!remote || r.players > remote->players ||
             (r.players == remote->players && r.createdMs < remote->createdMs)))
          remote = &r;
    // A room here wins among equals: no hop.
    if (local && (!remote || local->playerCount() >= remote->players))
      return enterRoom(*s, *local, std::move(properties), false);
    if (!remote) return fail(*s, MessageType::JoinRandomRoom, Reason::NoMatchFound);
    redirect(*s, MessageType::JoinRandomRoom, *snap->node(remote->node),
             {{"op", "random"}, {"room", remote->name}, {"lobby", lobbyName}});
  });
}

void RoomServer::joinWithTicket(Session& s, const JoinWithTicket& m) {
  auto refuse = [&](const std::string& why) {
    metrics_.ticketRefused();
    fail(s, MessageType::JoinWithTicket, Reason::InvalidTicket);
    reject(s, Reason::InvalidTicket, fmt::format("a join ticket refused: {}", why));
  };
  if (!directory_) return refuse("this node is alone and takes no tickets");
  if (s.room || s.waiting) return fail(s, MessageType::JoinWithTicket, Reason::AlreadyInRoom);
  const auto check =
      ::protocol::verifyTicket(m.ticket, settings_.joinTicketKey, "join", ::protocol::ticketClockNow());
  if (!check.ticket) return refuse(::protocol::ticketErrorText(check.error));
  const ::protocol::Ticket& t = *check.ticket;
  if (claimOf(t, "node") != nodeId_) return refuse(fmt::format("it is for node '{}'", claimOf(t, "node")));
  if (claimOf(t, "app") != s.appVersion) return refuse("it is for another app version");
  if (t.subject != s.userId) return refuse("it is for another player");
  const std::string op = claimOf(t, "op"), name = claimOf(t, "room"), lobbyName = claimOf(t, "lobby");
  const MessageType operation = op == "create"   ? MessageType::CreateRoom
                                : op == "random" ? MessageType::JoinRandomRoom
                                                 : MessageType::JoinRoom;
  if (!playerPropertiesWithinLimits(m.playerProperties)) return fail(s, operation, Reason::TooLarge);
  auto it = rooms_.find(key(s.appVersion, name));
  Room* room = it == rooms_.end() ? nullptr : it->second.get();
  if (op == "join") {
    if (!room) return fail(s, operation, Reason::RoomNotFound);
    if (!room->options().open) return fail(s, operation, Reason::RoomClosed);
    if (kickedOutOf(s, *room)) return fail(s, operation, Reason::KickedFromRoom);
    if (room->full()) return fail(s, operation, Reason::RoomFull);
    return enterRoom(s, *room, m.playerProperties, false);
  }
  if (op == "random") {
    // Filled up since the other node looked: the fullest other room of the lobby here.
    if (!room || !room->listed() || !room->joinable() || kickedOutOf(s, *room))
      room = bestRoom(s.appVersion, lobbyName, &s);
    if (!room) return fail(s, operation, Reason::NoMatchFound);
    return enterRoom(s, *room, m.playerProperties, false);
  }
  if (op != "create") return refuse(fmt::format("it asks for '{}'", op));
  if (room) return fail(s, operation, Reason::RoomNameTaken);
  RoomOptions options;
  options.open = claimOf(t, "open") == "1";
  options.visible = claimOf(t, "visible") == "1";
  options.publishUserId = claimOf(t, "publish") == "1";
  const int max = std::atoi(claimOf(t, "max").c_str());
  options.maxPlayers = static_cast<uint8_t>(max > 0 && max <= static_cast<int>(settings_.maxRoomPlayers)
                                                ? max
                                                : static_cast<int>(settings_.maxRoomPlayers));
  s.waiting = true;
  directory_->claim(RoomDirectory::nameKey(s.appVersion, name),
                    [this, id = s.id, name, lobbyName, options, properties = m.playerProperties](bool ok,
                                                                                                 bool reachable) {
                      Session* s = stillHere(id);
                      if (!s) return;
                      if ((reachable && !ok) || rooms_.count(key(s->appVersion, name)))
                        return fail(*s, MessageType::CreateRoom, Reason::RoomNameTaken);
                      openRoom(*s, name, lobbyName, options, properties);
                    });
}

void RoomServer::listRemoteRooms(Lobby& l, bool tell) {
  std::map<std::string, RoomListEntry> entries;
  const auto snap = directory_->snapshot();
  for (const auto& n : snap->nodes)
    for (const auto& r : n.rooms)
      if (r.app == l.app() && r.lobby == l.name() && r.open && r.visible)
        entries[r.name] = RoomListEntry{r.name, static_cast<uint8_t>(r.players), static_cast<uint8_t>(r.maxPlayers),
                                        false};
  l.setRemoteRooms(std::move(entries), tell);
}

void RoomServer::syncDirectory() {
  directory_->deliver();
  const double now = steadySeconds();
  // At most ten writes a refresh period, however busy the node is.
  if (directoryDirty_ && now >= lastPublish_ + settings_.directoryRefreshMs / 10000.0) {
    std::vector<DirectoryRoom> rooms;
    rooms.reserve(rooms_.size());
    for (const auto& [k, r] : rooms_)
      rooms.push_back(DirectoryRoom{r->lobby().app(), r->lobby().name(), r->name(),
                                    static_cast<uint32_t>(r->playerCount()), r->options().maxPlayers,
                                    r->options().open, r->options().visible, r->createdMs(), nodeId_});
    directory_->publish(static_cast<uint32_t>(greeted_), static_cast<uint32_t>(playersInRooms_), std::move(rooms));
    directoryDirty_ = false;
    lastPublish_ = now;
  }
  const uint64_t version = directory_->snapshotVersion();
  if (version == seenSnapshot_) return;
  seenSnapshot_ = version;
  sentSince_.clear();
  for (auto& [k, l] : lobbies_) listRemoteRooms(*l, true);
}

}  // namespace roomserver
