#include "servers/rooms/RoomServer.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

#include <enet/protocol.h>
#include <fmt/format.h>

#include "engine/base/Log.h"
#include "protocol/realtime/Enet.h"
#include "protocol/ticket/IdentityTicket.h"
#include "servers/rooms/Outbox.h"

namespace roomserver {

using namespace realtime::protocol;

namespace {
double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Who a session is for the kick rules: the session itself, and its name (which the account's
// identity ticket vouches for, where one is required).
std::vector<std::string> identitiesOf(const Session& s) {
  std::vector<std::string> ids{fmt::format("session:{}", s.id)};
  if (!s.nickname.empty()) ids.push_back("name:" + s.nickname);
  return ids;
}

// Events handled before the server sends what they produced, so one busy poll cannot hold the
// replies back for long.
constexpr size_t kEventsPerPoll = 4096;
constexpr double kBudgetCheckSeconds = 0.005;
constexpr int kSocketBufferBytes = 4 * 1024 * 1024;
// How often the dropped handshakes and silent connections are summed up in the log.
constexpr double kBudgetReportSeconds = 10;

// The `count` handshakes under way that make room for newer ones: one at a time from the address
// that holds the most (a host that floods gives way before anyone else), and among equals any at
// random. A flood with forged sources has a new address each time, so there the choice is random:
// a real handshake that takes T seconds under R connects a second over the budget B survives
// with the odds exp(-R T / B) however slow it is, where dropping the oldest drops every handshake
// slower than B / R, all of them.
std::vector<ENetPeer*> handshakesToDrop(const std::vector<ENetPeer*>& open, size_t count, std::mt19937_64& random) {
  std::unordered_map<enet_uint32, std::vector<ENetPeer*>> byAddress;
  for (ENetPeer* peer : open) byAddress[peer->address.host].push_back(peer);
  std::vector<std::vector<ENetPeer*>*> groups;
  for (auto& [address, peers] : byAddress) {
    std::shuffle(peers.begin(), peers.end(), random);
    groups.push_back(&peers);
  }
  std::shuffle(groups.begin(), groups.end(), random);
  const auto fewer = [](const std::vector<ENetPeer*>* a, const std::vector<ENetPeer*>* b) { return a->size() < b->size(); };
  std::make_heap(groups.begin(), groups.end(), fewer);
  std::vector<ENetPeer*> drop;
  while (drop.size() < count && !groups.empty()) {
    std::pop_heap(groups.begin(), groups.end(), fewer);
    std::vector<ENetPeer*>& most = *groups.back();
    drop.push_back(most.back());
    most.pop_back();
    if (most.empty()) groups.pop_back();
    else std::push_heap(groups.begin(), groups.end(), fewer);
  }
  return drop;
}
}  // namespace

std::string RoomServer::key(const std::string& app, const std::string& name) { return app + '\n' + name; }

void BatchTimes::record(uint32_t micros) {
  ++buckets_[std::min<size_t>(micros / kStepMicros, buckets_.size() - 1)];
  ++count_;
}

uint32_t BatchTimes::percentile(double p) const {
  if (count_ == 0) return 0;
  const auto rank = static_cast<uint64_t>(p * static_cast<double>(count_ - 1));
  uint64_t seen = 0;
  for (size_t i = 0; i < buckets_.size(); ++i)
    if ((seen += buckets_[i]) > rank) return static_cast<uint32_t>((i + 1) * kStepMicros);
  return static_cast<uint32_t>(buckets_.size() * kStepMicros);
}

BatchTimes BatchTimes::since(const BatchTimes& earlier) const {
  BatchTimes out;
  for (size_t i = 0; i < buckets_.size(); ++i) out.buckets_[i] = buckets_[i] - earlier.buckets_[i];
  out.count_ = count_ - earlier.count_;
  return out;
}

RoomServer::RoomServer(ServerSettings settings, std::shared_ptr<spdlog::logger> log)
    : settings_(std::move(settings)),
      log_(log ? std::move(log) : engine::makeLogger("rooms")),
      kicks_(settings_.kickCooldownSeconds) {
  initEnet();
  protocol::checkTicketKey(settings_.ticketKey);
  settings_.checkPeerSlots();
  random_.seed(std::random_device()());  // which handshakes give way must not be foreseeable
  ENetAddress address{};
  if (enet_address_set_host(&address, settings_.listen.c_str()) != 0)
    throw std::runtime_error(fmt::format("cannot resolve the listen address '{}'", settings_.listen));
  address.port = settings_.port;
  // The players' slots, the budgets of handshakes and of connections without a hello (one more
  // player hears "too many users" at its hello instead of waiting for a connection that never
  // comes), and a margin that a burst of connects finds free.
  host_ = enet_host_create(&address, settings_.peerSlots(), kChannelCount, 0, 0);
  if (!host_) throw std::runtime_error(fmt::format("cannot listen on UDP {}:{}", settings_.listen, settings_.port));
  host_->duplicatePeers = settings_.maxPeersPerAddress;
  host_->intercept = &RoomServer::interceptDatagram;
  // Room for a burst (a flood, or every player's tick at once) while a poll is busy; the system
  // may grant less (net.core.rmem_max).
  enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, kSocketBufferBytes);
  enet_socket_set_option(host_->socket, ENET_SOCKOPT_SNDBUF, kSocketBufferBytes);
  handshakes_.resize(host_->peerCount);
  // What a peer may make the server hold while its packets are put together: no client message
  // is longer than kMaxClientMessageBytes, so a longer one is refused at its first fragment
  // (before ENet sets aside room for all of it), and a peer's packets waiting to be read are
  // bounded by kMaxWaitingBytesPerPeer (beyond it ENet stops acknowledging, and the peer resends).
  host_->maximumPacketSize = kMaxClientMessageBytes;
  host_->maximumWaitingData = kMaxWaitingBytesPerPeer;
  ENetAddress bound{};
  enet_socket_get_address(host_->socket, &bound);
  port_ = bound.port;
  startSeconds_ = nowSeconds();
  clock_ = [start = startSeconds_] { return nowSeconds() - start; };
  if (!settings_.directory.empty()) startCluster();
}

RoomServer::~RoomServer() {
  shutdown();
  directory_.reset();  // leaves the directory
  enet_host_destroy(host_);
}

thread_local RoomServer* RoomServer::polling = nullptr;

size_t RoomServer::poll(uint32_t timeoutMs) {
  struct Polling {
    explicit Polling(RoomServer* s) { polling = s; }
    ~Polling() { polling = nullptr; }
  } scope(this);
  size_t handled = 0;
  ENetEvent event;
  // A directory answer is handled at the next poll: do not sleep long while one is due.
  if (directory_ && directory_->waiting()) timeoutMs = std::min<uint32_t>(timeoutMs, 2);
  // The wait for the next datagram is on the socket itself: a wait inside enet_host_service walks
  // every peer slot twice before it sleeps and twice after it wakes, and those walks are most of
  // what a relayed message costs. ENet's own timers still run at every poll, which the wait ends.
  if (timeoutMs > 0 && !eventsLeft_) {
    enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
    enet_socket_wait(host_->socket, &condition, timeoutMs);
  }
  int r = enet_host_service(host_, &event, 0);
  const auto read = std::chrono::steady_clock::now();
  while (r > 0) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: onConnect(event.peer); break;
      case ENET_EVENT_TYPE_RECEIVE: {
        ENetPacket* packet = event.packet;
        if (auto* s = static_cast<Session*>(event.peer->data)) onReceive(*s, packet);
        if (packet->referenceCount == 0) enet_packet_destroy(packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: onDisconnect(event.peer); break;
      case ENET_EVENT_TYPE_NONE: break;
    }
    if (++handled >= kEventsPerPoll) break;  // r > 0: more are waiting in ENet
    // Only what has already been read: every enet_host_service walks all peer slots twice, so
    // it runs once per poll (it reads up to 256 datagrams), and the next poll reads the rest.
    r = enet_host_check_events(host_, &event);
  }
  eventsLeft_ = r > 0;
  if (r < 0) log_->warn("the UDP socket reported an error");
  enforceBudgets();
  if (directory_) syncDirectory();
  sendRoomListChanges();
  enet_host_flush(host_);
  if (handled) {
    const auto took = std::chrono::steady_clock::now() - read;
    counters_.batches.record(
        static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
    metrics_.batch(std::chrono::duration<double>(took).count());
  }
  // ENet's counters are 32 bits: move them into ours.
  counters_.packetsIn += std::exchange(host_->totalReceivedPackets, 0);
  counters_.packetsOut += std::exchange(host_->totalSentPackets, 0);
  counters_.bytesIn += std::exchange(host_->totalReceivedData, 0);
  counters_.bytesOut += std::exchange(host_->totalSentData, 0);
  metrics_.update(counters_, sessions_.size(), rooms_.size(), lobbies_.size(), Outbox::queued(), playersInRooms_);
  return handled;
}

void RoomServer::shutdown() {
  if (sessions_.empty()) return;
  log_->info("telling {} peers that the server stops", sessions_.size());
  for (auto& [id, s] : sessions_) {
    s->closing = true;
    enet_peer_disconnect(s->peer, static_cast<uint32_t>(Reason::ServerShutdown));
  }
  // Give the peers a moment to acknowledge, then cut whoever is left.
  const double until = nowSeconds() + 0.5;
  ENetEvent event;
  while (!sessions_.empty() && nowSeconds() < until) {
    if (enet_host_service(host_, &event, 20) <= 0) continue;
    if (event.type == ENET_EVENT_TYPE_DISCONNECT) onDisconnect(event.peer);
    else if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
  }
  for (auto& [id, s] : sessions_) {
    s->peer->data = nullptr;
    enet_peer_disconnect_now(s->peer, static_cast<uint32_t>(Reason::ServerShutdown));
  }
  sessions_.clear();
  rooms_.clear();
  lobbies_.clear();
  greeted_ = 0;
  playersInRooms_ = 0;
  enet_host_flush(host_);
}

ServerStats RoomServer::stats() const {
  ServerStats s = counters_;
  for (size_t i = 0; i < host_->peerCount; ++i) s.waitingBytes += host_->peers[i].totalWaitingData;
  s.peers = sessions_.size();
  s.rooms = rooms_.size();
  s.lobbies = lobbies_.size();
  return s;
}

void RoomServer::onConnect(ENetPeer* peer) {
  const uint32_t id = nextSessionId_++;
  auto session = std::make_unique<Session>(id, peer, settings_.messagesPerSecond, settings_.messageBurst,
                                           settings_.ticksPerSecond, settings_.tickBurst,
                                           settings_.lobbyJoinsPerSecond, settings_.lobbyJoinBurst);
  peer->data = session.get();
  session->connectedAt = nowSeconds() - startSeconds_;
  enet_peer_timeout(peer, 0, settings_.peerTimeoutMs, settings_.peerTimeoutMs);
  // ENet drops a share of the unreliable packets (the state streams) whenever a round trip takes
  // longer than usual, taking a busy node's jitter for a congested line, and the client's connect
  // sets how fast: the streams are a few kB a second and stale at the next tick, so the node keeps
  // them whole, in both directions (ENet tells the client).
  enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
  char ip[64] = "?";
  enet_address_get_host_ip(&peer->address, ip, sizeof ip);
  log_->debug("peer {} connected from {}:{}", id, ip, peer->address.port);
  sessions_.emplace(id, std::move(session));
}

void RoomServer::onDisconnect(ENetPeer* peer) {
  auto* s = static_cast<Session*>(peer->data);
  if (!s) return;
  peer->data = nullptr;
  if (!s->closing) {
    if (s->room) leaveRoom(*s);
    leaveLobby(*s, false);
    if (s->greeted) --greeted_, directoryChanged();
    log_->info("peer {} ({}) disconnected", s->id, s->nickname);
  }
  sessions_.erase(s->id);
}

void RoomServer::onReceive(Session& s, ENetPacket* packet) {
  if (s.closing) return;
  ++counters_.messages;
  const std::span<const uint8_t> bytes(packet->data, packet->dataLength);
  Header header;
  try {
    header = readHeader(bytes);
  } catch (const ProtocolError& e) {
    reject(s, e.reason(), e.what());
    return;
  }
  if (header.version != kProtocolVersion) {
    if (!s.greeted) {
      log_->info("peer {} speaks protocol version {}, not {}", s.id, header.version, kProtocolVersion);
      close(s, Reason::ProtocolVersion);
    } else {
      reject(s, Reason::ProtocolVersion, fmt::format("a packet of protocol version {}", header.version));
    }
    return;
  }
  if (bytes.size() > kMaxClientMessageBytes) {
    reject(s, Reason::TooLarge, fmt::format("a packet of {} bytes", bytes.size()));
    return;
  }
  const bool tick = header.type == MessageType::StreamTick;
  const double now = nowSeconds() - startSeconds_;
  if (!(tick ? s.ticks : s.messages).take(now)) {
    // Dropped unread: a flood costs the server a header check per packet.
    ++counters_.rateDropped;
    if (s.dropped++ % 1000 == 0)
      log_->warn("peer {} sends faster than it may; {} messages dropped so far", s.id, s.dropped);
    if (!s.patience.take(now)) close(s, Reason::RateLimited);
    return;
  }
  if (tick) {
    if (!s.greeted) return reject(s, Reason::NotAllowed, "a state stream before its hello");
    streamTick(s, packet);
    return;
  }
  try {
    handle(s, decodeClientMessage(bytes));
  } catch (const ProtocolError& e) {
    reject(s, e.reason(), e.what());
  }
}

void RoomServer::reject(Session& s, Reason reason, const std::string& what) {
  ++counters_.rejected;
  ++s.badMessages;
  log_->warn("peer {}: dropped a message ({}: {})", s.id, reasonName(reason), what);
  if (s.badMessages >= settings_.maxBadMessages) close(s, Reason::TooManyErrors);
}

void RoomServer::close(Session& s, Reason reason) {
  if (s.closing) return;
  log_->info("dropping peer {} ({}): {}", s.id, s.nickname, reasonName(reason));
  if (s.room) leaveRoom(s);
  leaveLobby(s, false);
  if (s.greeted) --greeted_;
  s.greeted = false;
  s.closing = true;
  enet_peer_disconnect_later(s.peer, static_cast<uint32_t>(reason));
}

void RoomServer::evict(Session& s, Reason reason) {
  log_->debug("dropping peer {}: {}", s.id, reasonName(reason));
  if (!s.closing) {
    if (s.room) leaveRoom(s);
    leaveLobby(s, false);
    if (s.greeted) --greeted_;
  }
  ENetPeer* peer = s.peer;
  peer->data = nullptr;
  enet_peer_disconnect_now(peer, static_cast<uint32_t>(reason));
  sessions_.erase(s.id);
}

int RoomServer::interceptDatagram(ENetHost* host, ENetEvent*) {
  // Only counts connects (the first command of a datagram from no peer yet): when many come in
  // between two checks, the budget of handshakes is enforced at once, so the free margin never
  // runs out however fast a flood comes. ENet then handles the datagram as always.
  RoomServer* server = polling;
  if (!server || host != server->host_ || host->receivedDataLength < 6) return 0;
  const uint8_t* d = host->receivedData;
  const uint16_t peerField = static_cast<uint16_t>(d[0] << 8 | d[1]);
  if ((peerField & ENET_PROTOCOL_MAXIMUM_PEER_ID) != ENET_PROTOCOL_MAXIMUM_PEER_ID) return 0;
  const size_t command = (peerField & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
  if ((d[command] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT) return 0;
  if (++server->connectsSinceCheck_ >= kFreeSlotMargin / 4) server->enforceHandshakes(nowSeconds() - server->startSeconds_);
  return 0;
}

void RoomServer::enforceHandshakes(double now) {
  connectsSinceCheck_ = 0;
  // A connect whose source never answers (it may be forged) holds its slot only until the
  // deadline, and when there are too many some make room (handshakesToDrop says which).
  const double handshakeDeadline = settings_.handshakeDeadlineMs / 1000.0;
  std::vector<ENetPeer*> open;
  for (size_t i = 0; i < host_->peerCount; ++i) {
    ENetPeer* peer = &host_->peers[i];
    Handshake& seen = handshakes_[i];
    if (peer->state < ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || peer->state > ENET_PEER_STATE_CONNECTION_SUCCEEDED) {
      seen.since = 0;
      continue;
    }
    if (seen.since == 0 || seen.connectID != peer->connectID) seen = Handshake{peer->connectID, now};
    if (now - seen.since > handshakeDeadline) {
      enet_peer_reset(peer);
      ++counters_.handshakesDropped;
      continue;
    }
    open.push_back(peer);
  }
  if (open.size() > settings_.maxHalfOpen) {
    const size_t excess = open.size() - settings_.maxHalfOpen;
    for (ENetPeer* peer : handshakesToDrop(open, excess, random_)) enet_peer_reset(peer);
    counters_.handshakesDropped += excess;
  }
  counters_.halfOpen = std::min<size_t>(open.size(), settings_.maxHalfOpen);
}

void RoomServer::enforceBudgets() {
  const double now = nowSeconds() - startSeconds_;
  // Every few milliseconds is enough: the free margin takes the connects that come in between.
  if (now < nextBudgetCheck_) return;
  nextBudgetCheck_ = now + kBudgetCheckSeconds;
  enforceHandshakes(now);

  // Connections without a hello: the same, with their own budget and deadline.
  const double helloDeadline = settings_.helloDeadlineMs / 1000.0;
  std::vector<std::pair<double, Session*>> waiting;
  std::vector<Session*> late;
  for (auto& [id, s] : sessions_) {
    if (s->greeted || s->closing) continue;
    if (now - s->connectedAt > helloDeadline) late.push_back(s.get());
    else waiting.emplace_back(s->connectedAt, s.get());
  }
  for (Session* s : late) evict(*s, Reason::TimedOut);
  counters_.ungreetedDropped += late.size();
  if (waiting.size() > settings_.maxUngreeted) {
    const size_t excess = waiting.size() - settings_.maxUngreeted;
    std::nth_element(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(excess), waiting.end());
    for (size_t i = 0; i < excess; ++i) evict(*waiting[i].second, Reason::TimedOut);
    counters_.ungreetedDropped += excess;
    waiting.resize(waiting.size() - excess);
  }
  counters_.ungreeted = waiting.size();

  if (now >= nextBudgetReport_) {
    nextBudgetReport_ = now + kBudgetReportSeconds;
    const uint64_t handshakes = counters_.handshakesDropped - reportedHandshakesDropped_;
    const uint64_t ungreeted = counters_.ungreetedDropped - reportedUngreetedDropped_;
    if (handshakes || ungreeted)
      log_->warn("dropped {} unfinished handshakes and {} connections without a hello in the last {:g} s", handshakes,
                 ungreeted, kBudgetReportSeconds);
    reportedHandshakesDropped_ = counters_.handshakesDropped;
    reportedUngreetedDropped_ = counters_.ungreetedDropped;
  }
}

void RoomServer::fail(Session& s, MessageType operation, Reason reason) {
  log_->info("peer {}: {} refused: {}", s.id, messageName(operation), reasonName(reason));
  Outbox::send(s, OperationFailed{.operation = operation, .reason = reason});
}

void RoomServer::handle(Session& s, const ClientMessage& message) {
  if (!s.greeted && !std::holds_alternative<Hello>(message))
    return reject(s, Reason::NotAllowed, "a request before its hello");
  std::visit(Overloaded{
                 [&](const Hello& m) { hello(s, m); },
                 [&](const SetNickname& m) {
                   // The name is the identity ticket's: it stays what the hello made it.
                   if (m.nickname == s.nickname) return;
                   log_->warn("peer {} ({}): may not call itself '{}'", s.id, s.nickname, m.nickname);
                   fail(s, MessageType::SetNickname, Reason::InvalidTicket);
                 },
                 [&](const JoinLobby& m) {
                   if (s.room) return fail(s, MessageType::JoinLobby, Reason::AlreadyInRoom);
                   if (!s.lobbyJoins.take(nowSeconds() - startSeconds_))
                     return fail(s, MessageType::JoinLobby, Reason::RateLimited);
                   joinLobby(s, m.lobby);
                 },
                 [&](const LeaveLobby&) { leaveLobby(s, true); },
                 [&](const CreateRoom& m) { createRoom(s, m); },
                 [&](const JoinRoom& m) { joinRoom(s, m); },
                 [&](const JoinRandomRoom& m) { joinRandomRoom(s, m); },
                 [&](const LeaveRoom&) {
                   if (s.room) leaveRoom(s);
                   Outbox::send(s, RoomLeft{});
                 },
                 [&](const SetPlayerProperties& m) {
                   const Reason r = s.room ? s.room->setPlayerProperties(s, m.properties) : Reason::NotInRoom;
                   if (r != Reason::None) fail(s, MessageType::SetPlayerProperties, r);
                 },
                 [&](const SetRoomProperties& m) {
                   const Reason r = s.room ? s.room->setRoomProperties(s, m.properties) : Reason::NotInRoom;
                   if (r != Reason::None) fail(s, MessageType::SetRoomProperties, r);
                 },
                 [&](const Rpc& m) {
                   // A call for a view that has just gone is an ordinary race, not an offence.
                   if (s.room && s.room->call(s, m) != Reason::None) {
                     ++counters_.rejected;
                     log_->debug("peer {}: call '{}' for unknown view {} dropped", s.id, m.name, m.viewId);
                   }
                 },
                 [&](const Instantiate& m) {
                   // Checked before anyone hears of it: only what content marks may be built.
                   if (!settings_.networkTemplates.count(m.templateName)) {
                     log_->warn("peer {}: '{}' is no network template", s.id, m.templateName);
                     return fail(s, MessageType::Instantiate, Reason::NotAllowed);
                   }
                   const Reason r = s.room ? s.room->instantiate(s, m) : Reason::NotInRoom;
                   if (r != Reason::None) fail(s, MessageType::Instantiate, r);
                 },
                 [&](const Destroy& m) {
                   const Reason r = s.room ? s.room->destroy(s, m.viewId) : Reason::NotInRoom;
                   if (r != Reason::None) fail(s, MessageType::Destroy, r);
                 },
                 [&](const TransferOwnership& m) {
                   const Reason r = s.room ? s.room->transferOwnership(s, m.viewId, m.owner) : Reason::NotInRoom;
                   if (r != Reason::None) fail(s, MessageType::TransferOwnership, r);
                 },
                 [&](const StreamTick&) {},  // taken apart in place by streamTick()
                 [&](const JoinWithTicket& m) { joinWithTicket(s, m); },
                 [&](const KickPlayer& m) { kickPlayer(s, m.targetActor); },
                 [&](const AllowTakeover& m) {
                   const Reason r = s.room ? s.room->allowTakeover(s, m.viewId, m.actor) : Reason::NotInRoom;
                   if (r != Reason::None) fail(s, MessageType::AllowTakeover, r);
                 },
             },
             message);
}

void RoomServer::hello(Session& s, const Hello& m) {
  if (s.greeted) return reject(s, Reason::NotAllowed, "a second hello");
  if (m.appVersion.empty()) {
    log_->info("peer {} gave no app version", s.id);
    return close(s, Reason::InvalidName);
  }
  // Who it is comes from the account server's ticket alone; a name given beside it must be the
  // ticket's.
  const protocol::Identity who = protocol::identityOf(m.ticket, settings_.ticketKey, protocol::ticketClockNow());
  if (who.userName.empty() || !validName(who.userName)) {
    log_->info("peer {}: hello refused: {}", s.id,
               who.userName.empty() ? protocol::ticketErrorText(who.error) : "the ticket names no player");
    return close(s, Reason::InvalidTicket);
  }
  if ((!m.nickname.empty() && m.nickname != who.userName) || (!m.userId.empty() && m.userId != who.userName)) {
    log_->warn("peer {}: hello as '{}' ('{}') with a ticket for '{}'", s.id, m.nickname, m.userId, who.userName);
    return close(s, Reason::InvalidTicket);
  }
  if (greeted_ >= settings_.maxPeers) return close(s, Reason::TooManyUsers);
  s.appVersion = m.appVersion;
  s.nickname = who.userName;
  s.userId = who.userName;
  s.greeted = true;
  ++greeted_;
  directoryChanged();
  log_->info("peer {} ({}) connected with app version {}", s.id, s.nickname, s.appVersion);
  Outbox::send(s, Welcome{.userId = s.userId, .nickname = s.nickname});
}

Lobby& RoomServer::lobby(const std::string& app, const std::string& name) {
  auto& slot = lobbies_[key(app, name)];
  if (!slot) {
    slot = std::make_unique<Lobby>(app, name);
    if (directory_) listRemoteRooms(*slot, false);
  }
  return *slot;
}

void RoomServer::dropLobbyIfUnused(Lobby& l) {
  if (l.unused()) lobbies_.erase(key(l.app(), l.name()));
}

std::string RoomServer::lobbyOf(const Session& s, const std::string& requested) const {
  if (!requested.empty()) return requested;
  return s.lobby ? s.lobby->name() : std::string();
}

void RoomServer::joinLobby(Session& s, const std::string& name) {
  leaveLobby(s, false);
  Lobby& l = lobby(s.appVersion, name);
  l.addMember(s);
  s.lobby = &l;
  Outbox::send(s, LobbyJoined{.lobby = name});
  Outbox::send(s, l.fullList());
}

void RoomServer::leaveLobby(Session& s, bool tell) {
  Lobby* l = s.lobby;
  if (!l) return;
  l->removeMember(s);
  s.lobby = nullptr;
  dropLobbyIfUnused(*l);
  if (tell) Outbox::send(s, LobbyLeft{});
}

std::string RoomServer::freeRoomName(const std::string& app) {
  std::string name;
  do name = fmt::format("room {}", nextRoomNumber_++);
  while (rooms_.count(key(app, name)));
  return name;
}

void RoomServer::createRoom(Session& s, const CreateRoom& m) {
  if (s.room || s.waiting) return fail(s, MessageType::CreateRoom, Reason::AlreadyInRoom);
  if (!playerPropertiesWithinLimits(m.playerProperties)) return fail(s, MessageType::CreateRoom, Reason::TooLarge);
  const std::string name = m.name.empty() ? freeRoomName(s.appVersion) : m.name;
  if (rooms_.count(key(s.appVersion, name))) return fail(s, MessageType::CreateRoom, Reason::RoomNameTaken);
  RoomOptions options = m.options;
  if (options.maxPlayers == 0 || options.maxPlayers > settings_.maxRoomPlayers)
    options.maxPlayers = static_cast<uint8_t>(settings_.maxRoomPlayers);
  if (directory_) return clusterCreate(s, name, lobbyOf(s, m.lobby), options, m.playerProperties);
  openRoom(s, name, lobbyOf(s, m.lobby), options, m.playerProperties);
}

void RoomServer::openRoom(Session& s, const std::string& name, const std::string& lobbyName,
                          const RoomOptions& options, Properties properties) {
  Lobby& l = lobby(s.appVersion, lobbyName);
  auto room = std::make_unique<Room>(name, l, options, *log_, settings_.lastActor);
  Room& r = *room;
  rooms_.emplace(key(s.appVersion, name), std::move(room));
  l.addRoom(r);
  log_->info("room '{}' created by peer {} in lobby '{}' ({} players at most{}{})", name, s.id, l.name(),
             options.maxPlayers, options.open ? "" : ", closed", options.visible ? "" : ", hidden");
  enterRoom(s, r, std::move(properties), true);
}

void RoomServer::joinRoom(Session& s, const JoinRoom& m) {
  if (s.room || s.waiting) return fail(s, MessageType::JoinRoom, Reason::AlreadyInRoom);
  if (!playerPropertiesWithinLimits(m.playerProperties)) return fail(s, MessageType::JoinRoom, Reason::TooLarge);
  auto it = rooms_.find(key(s.appVersion, m.name));
  if (it == rooms_.end()) {
    if (directory_) return clusterJoin(s, m);
    return fail(s, MessageType::JoinRoom, Reason::RoomNotFound);
  }
  Room& r = *it->second;
  if (!r.options().open) return fail(s, MessageType::JoinRoom, Reason::RoomClosed);
  if (kickedOutOf(s, r)) return fail(s, MessageType::JoinRoom, Reason::KickedFromRoom);
  if (r.full()) return fail(s, MessageType::JoinRoom, Reason::RoomFull);
  enterRoom(s, r, m.playerProperties, false);
}

void RoomServer::joinRandomRoom(Session& s, const JoinRandomRoom& m) {
  if (s.room || s.waiting) return fail(s, MessageType::JoinRandomRoom, Reason::AlreadyInRoom);
  if (!playerPropertiesWithinLimits(m.playerProperties))
    return fail(s, MessageType::JoinRandomRoom, Reason::TooLarge);
  if (directory_) return clusterJoinRandom(s, lobbyOf(s, m.lobby), m.playerProperties);
  Room* best = bestRoom(s.appVersion, lobbyOf(s, m.lobby), &s);
  if (!best) return fail(s, MessageType::JoinRandomRoom, Reason::NoMatchFound);
  enterRoom(s, *best, m.playerProperties, false);
}

Room* RoomServer::bestRoom(const std::string& app, const std::string& lobbyName, const Session* joining) const {
  auto it = lobbies_.find(key(app, lobbyName));
  Room* best = nullptr;
  // So rooms fill up; never one the player was just kicked out of.
  if (it != lobbies_.end())
    for (Room* r : it->second->rooms())
      if (r->listed() && r->joinable() && (!best || r->playerCount() > best->playerCount()) &&
          !(joining && kickedOutOf(*joining, *r)))
        best = r;
  return best;
}

void RoomServer::enterRoom(Session& s, Room& room, Properties properties, bool created) {
  leaveLobby(s, false);  // a player in a room watches no room list
  room.join(s, std::move(properties), created);
  ++playersInRooms_;
  room.lobby().changed(room);
  directoryChanged();
}

void RoomServer::leaveRoom(Session& s) {
  Room* r = s.room;
  r->leave(s);
  --playersInRooms_;
  Lobby& l = r->lobby();
  directoryChanged();
  if (!r->empty()) {
    l.changed(*r);
    return;
  }
  log_->info("room '{}' ended", r->name());
  if (directory_) directory_->release(RoomDirectory::nameKey(l.app(), r->name()));
  l.removeRoom(*r);
  rooms_.erase(key(l.app(), r->name()));
  dropLobbyIfUnused(l);
}

bool RoomServer::kickedOutOf(const Session& s, const Room& room) const {
  return kicks_.shutOut(key(room.lobby().app(), room.name()), identitiesOf(s), serverSeconds());
}

void RoomServer::kickPlayer(Session& s, int32_t targetActor) {
  // The kicker is the session that sent the request; the message names only the target.
  if (!s.room) return fail(s, MessageType::KickPlayer, Reason::NotInRoom);
  Session* target = s.room->member(targetActor);
  if (!target || target == &s) return fail(s, MessageType::KickPlayer, Reason::NotAllowed);
  const double now = serverSeconds();
  const std::vector<std::string> kicker = identitiesOf(s);
  if (const double wait = kicks_.waitBeforeKicking(kicker, now); wait > 0) {
    log_->info("peer {} ({}) may kick again in {:.0f} s", s.id, s.nickname, wait);
    return fail(s, MessageType::KickPlayer, Reason::KickCooldown);
  }
  Room& room = *s.room;
  kicks_.record(kicker, key(room.lobby().app(), room.name()), identitiesOf(*target), now);
  ++counters_.kicks;
  log_->info("peer {} ({}) kicked peer {} ({}) out of room '{}'", s.id, s.nickname, target->id, target->nickname,
             room.name());
  Outbox::send(*target, Kicked{.byActor = s.actor, .byNickname = s.nickname});
  leaveRoom(*target);
}

void RoomServer::streamTick(Session& s, ENetPacket* packet) {
  if (!s.room) return;  // it left the room a moment ago
  try {
    parseStreamTick({packet->data, packet->dataLength}, streamScratch_);
  } catch (const ProtocolError& e) {
    return reject(s, e.reason(), e.what());
  }
  // Entries of views the sender does not own are dropped: after an ownership change the old
  // owner may still send a tick or two.
  if (const size_t refused = s.room->relayStream(s, packet, streamScratch_)) counters_.rejected += refused;
}

void RoomServer::sendRoomListChanges() {
  RoomList changes;
  for (auto& [k, l] : lobbies_)
    if (l->takeChanges(changes) && !l->members().empty()) Outbox::send(l->members(), changes);
}

}  // namespace roomserver
