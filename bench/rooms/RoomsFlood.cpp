// bench_rooms_flood --connect HOST:PORT --config brakora.toml [--seconds S] [--forged R]
//                   [--idle N] [--flooders N] [--churners N]
//
// The abuse a room service must take without its honest players noticing, all at once, against
// a running brakora-rooms (run it beside bench_rooms_load and compare with a quiet run):
//   --forged R    ENet connect datagrams a second from ever new sources that never finish the
//                 handshake, as a flood with forged source addresses does (each comes from one
//                 of 256 addresses in 127.2.0.0/16 with a fresh connect id; the replies go
//                 nowhere);
//   --idle N      connections from one address that say hello with a valid ticket and then
//                 nothing (the service holds an address to a few peers);
//   --flooders N  players in rooms of 7 that send property changes and calls as fast as they
//                 can (the service's rate limit drops most of them, and then the peer), and
//                 connect again each time they are dropped;
//   --churners N  players who create a room and leave it again, over and over.
// Every few seconds a line says what each kind has done; the program ends after S seconds.
// Names and tickets are signed with the configuration's keys.room_ticket_key, as the account
// server signs them for players it knows: the abuse here is by players, not by strangers.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>
#include <enet/enet.h>
#include <fmt/format.h>

#include "engine/base/Config.h"
#include "protocol/realtime/Enet.h"
#include "protocol/realtime/Messages.h"
#include "protocol/ticket/IdentityTicket.h"
#include "support/EnetConnect.h"

namespace pr = realtime::protocol;

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::string connect;
  std::string config;
  double seconds = 30;
  int forged = 200;
  int idle = 2000;
  int flooders = 50;
  int churners = 200;
  int threads = 2;
};

struct Counts {
  std::atomic<uint64_t> forgedSent{0};
  std::atomic<int> idleConnected{0}, idleGreeted{0}, idleRefused{0};
  std::atomic<uint64_t> floodSent{0}, floodRateLimited{0}, floodDropped{0};
  std::atomic<uint64_t> churnRooms{0};
};

std::atomic<bool> stopping{false};

// A peer of the service that speaks the protocol itself.
struct Peer {
  enum class Kind { Idle, Flooder, Churner } kind;
  int index = 0;
  std::string name;
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  ENetAddress target{};
  std::vector<uint8_t> hello;  ///< with a ticket for its name
  bool connected = false, helloSent = false, greeted = false, inRoom = false, asked = false;
  int32_t actor = 0;

  void send(const std::vector<uint8_t>& bytes) {
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(peer, pr::kReliableChannel, p) != 0) enet_packet_destroy(p);
  }
};

ENetHost* hostFrom(const std::string& local) {
  ENetAddress a{};
  enet_address_set_host(&a, local.c_str());
  return enet_host_create(&a, 1, pr::kChannelCount, 0, 0);
}

// Sends connect datagrams at `rate` a second until stopped, each from one of 256 sockets on
// their own loopback addresses with a fresh connect id.
void forgedFlood(const ENetAddress& target, int rate, Counts& counts) {
  std::vector<int> sockets;
  for (int i = 0; i < 256; ++i) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl((127u << 24) | (2u << 16) | static_cast<uint32_t>(i / 250) << 8 |
                                  static_cast<uint32_t>(i % 250 + 1));
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      std::fprintf(stderr, "forged flood: cannot bind a socket\n");
      if (fd >= 0) ::close(fd);
      continue;
    }
    sockets.push_back(fd);
  }
  if (sockets.empty() || rate <= 0) return;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = target.host;  // ENet keeps it in network order
  to.sin_port = htons(target.port);
  std::mt19937 random(7);
  const auto period = std::chrono::duration<double>(1.0 / rate);
  auto next = Clock::now();
  size_t n = 0;
  while (!stopping) {
    const auto bytes = testsupport::enetConnectDatagram(random(), 0);
    ::sendto(sockets[n++ % sockets.size()], bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    counts.forgedSent++;
    next += std::chrono::duration_cast<Clock::duration>(period);
    if (next > Clock::now()) std::this_thread::sleep_until(next);
  }
  for (int fd : sockets) ::close(fd);
}

void onMessage(Peer& p, const pr::ServerMessage& m, Counts& counts) {
  if (std::holds_alternative<pr::Welcome>(m)) {
    p.greeted = true;
    if (p.kind == Peer::Kind::Idle) counts.idleGreeted++;
    return;
  }
  if (auto* joined = std::get_if<pr::RoomJoined>(&m)) {
    p.inRoom = true, p.asked = false;
    p.actor = joined->localActor;
    if (p.kind == Peer::Kind::Flooder) {
      const int32_t base = p.actor * pr::kViewsPerActor;
      p.send(pr::encode(pr::Instantiate{.templateName = "AlKingCharacter", .viewIds = {base + 1}}));
    }
    if (p.kind == Peer::Kind::Churner) counts.churnRooms++;
    return;
  }
  if (std::holds_alternative<pr::RoomLeft>(m)) {
    p.inRoom = false, p.asked = false;
    return;
  }
  if (auto* failed = std::get_if<pr::OperationFailed>(&m)) {
    if (failed->reason == pr::Reason::RateLimited) counts.floodRateLimited++;
    else if (failed->operation == pr::MessageType::CreateRoom || failed->operation == pr::MessageType::JoinRoom)
      p.asked = false;  // again, a little later
  }
}

// Drives `peers` until stopped: idle ones only keep their connection, flooders send as fast as
// the loop goes, churners make and leave rooms.
void drive(std::vector<Peer*> peers, Counts& counts) {
  uint64_t round = 0;
  while (!stopping) {
    ++round;
    for (Peer* p : peers) {
      ENetEvent e;
      while (enet_host_service(p->host, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_CONNECT) {
          p->connected = true;
          if (p->kind == Peer::Kind::Idle) counts.idleConnected++;
        } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
          if (p->kind == Peer::Kind::Idle) counts.idleRefused++;
          p->connected = p->greeted = false;
          if (p->kind == Peer::Kind::Flooder) {  // as a determined flooder does: again
            counts.floodDropped++;
            p->helloSent = p->inRoom = p->asked = false;
            p->peer = enet_host_connect(p->host, &p->target, pr::kChannelCount, pr::kProtocolVersion);
          }
        } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
          try {
            onMessage(*p, pr::decodeServerMessage({e.packet->data, e.packet->dataLength}), counts);
          } catch (const pr::ProtocolError&) {
          }
          enet_packet_destroy(e.packet);
        }
      }
      if (!p->connected) continue;
      if (!p->helloSent) {
        p->send(p->hello);
        p->helloSent = true;
      }
      if (!p->greeted || p->kind == Peer::Kind::Idle) continue;
      if (p->kind == Peer::Kind::Flooder) {
        if (!p->inRoom && !p->asked) {
          const std::string room = fmt::format("flood {}", p->index / 7);
          if (p->index % 7 == 0)
            p->send(pr::encode(pr::CreateRoom{.name = room, .options = {.maxPlayers = 7}}));
          else
            p->send(pr::encode(pr::JoinRoom{.name = room}));
          p->asked = true;
        } else if (p->inRoom) {
          for (int k = 0; k < 4; ++k) {
            p->send(pr::encode(pr::SetPlayerProperties{.properties = {{"flood", pr::Value(static_cast<int32_t>(round))}}}));
            p->send(pr::encode(pr::Rpc{.viewId = p->actor * pr::kViewsPerActor + 1,
                                       .name = "flood",
                                       .args = {pr::Value(std::string(200, 'x'))}}));
            counts.floodSent += 2;
          }
        }
      } else if (!p->asked) {  // a churner
        if (p->inRoom) p->send(pr::encode(pr::LeaveRoom{}));
        else p->send(pr::encode(pr::CreateRoom{.name = fmt::format("churn {}-{}", p->index, round)}));
        p->asked = true;
      }
      enet_host_flush(p->host);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App cli{"Floods a running brakora-rooms with abuse of several kinds"};
  cli.add_option("--connect", o.connect, "HOST:PORT of the running service")->required();
  cli.add_option("--config", o.config, "its configuration (for keys.room_ticket_key)")->required();
  cli.add_option("--seconds", o.seconds, "how long")->capture_default_str();
  cli.add_option("--forged", o.forged, "half-open connects a second from forged sources")->capture_default_str();
  cli.add_option("--idle", o.idle, "greeted idle connections from one address")->capture_default_str();
  cli.add_option("--flooders", o.flooders, "players flooding properties and calls")->capture_default_str();
  cli.add_option("--churners", o.churners, "players creating and leaving rooms")->capture_default_str();
  cli.add_option("--threads", o.threads, "threads driving the peers")->capture_default_str();
  CLI11_PARSE(cli, argc, argv);

  const auto colon = o.connect.rfind(':');
  if (colon == std::string::npos) {
    std::fprintf(stderr, "--connect %s: not HOST:PORT\n", o.connect.c_str());
    return 2;
  }
  const std::string targetHost = o.connect.substr(0, colon);
  std::vector<uint8_t> key;
  try {
    key = protocol::ticketKeyFromConfig(engine::Config::fromFile(o.config), "room_ticket_key");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", o.config.c_str(), e.what());
    return 2;
  }
  pr::initEnet();
  ENetAddress target{};
  enet_address_set_host(&target, targetHost.c_str());
  target.port = static_cast<uint16_t>(std::stoi(o.connect.substr(colon + 1)));

  std::vector<std::unique_ptr<Peer>> peers;
  auto add = [&](Peer::Kind kind, int index, const std::string& name, const std::string& from) {
    auto p = std::make_unique<Peer>();
    p->kind = kind, p->index = index, p->name = name;
    p->host = hostFrom(from);
    if (!p->host) {
      std::fprintf(stderr, "cannot open a socket on %s\n", from.c_str());
      return;
    }
    p->target = target;
    p->peer = enet_host_connect(p->host, &target, pr::kChannelCount, pr::kProtocolVersion);
    peers.push_back(std::move(p));
  };
  for (int i = 0; i < o.idle; ++i) add(Peer::Kind::Idle, i, fmt::format("idle{}", i), "127.0.0.77");
  for (int i = 0; i < o.flooders; ++i)
    add(Peer::Kind::Flooder, i, fmt::format("flood{}", i), fmt::format("127.3.{}.{}", i / 250, i % 250 + 1));
  for (int i = 0; i < o.churners; ++i)
    add(Peer::Kind::Churner, i, fmt::format("churn{}", i), fmt::format("127.4.{}.{}", i / 250, i % 250 + 1));

  for (auto& p : peers)
    p->hello = pr::encode(
        pr::Hello{.appVersion = "4.2", .ticket = protocol::issueIdentityTicket(p->name, key, protocol::ticketClockNow())});
  Counts counts;

  std::vector<std::thread> threads;
  threads.emplace_back(forgedFlood, target, o.forged, std::ref(counts));
  for (int t = 0; t < o.threads; ++t) {
    std::vector<Peer*> mine;
    for (size_t i = static_cast<size_t>(t); i < peers.size(); i += static_cast<size_t>(o.threads))
      mine.push_back(peers[i].get());
    threads.emplace_back(drive, std::move(mine), std::ref(counts));
  }
  const auto start = Clock::now();
  while (std::chrono::duration<double>(Clock::now() - start).count() < o.seconds) {
    std::this_thread::sleep_for(std::chrono::seconds(5));
    std::printf("flood: %lu forged connects; idle %d connected, %d greeted, %d dropped; %lu property/call messages "
                "(%lu refused as rate-limited, %lu flooders dropped and back); %lu rooms churned\n",
                static_cast<unsigned long>(counts.forgedSent.load()), counts.idleConnected.load(),
                counts.idleGreeted.load(), counts.idleRefused.load(), static_cast<unsigned long>(counts.floodSent.load()),
                static_cast<unsigned long>(counts.floodRateLimited.load()),
                static_cast<unsigned long>(counts.floodDropped.load()),
                static_cast<unsigned long>(counts.churnRooms.load()));
    std::fflush(stdout);
  }
  stopping = true;
  for (auto& t : threads) t.join();
  for (auto& p : peers) enet_host_destroy(p->host);
  return 0;
}
