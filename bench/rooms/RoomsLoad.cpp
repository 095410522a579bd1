// Load generator for the room service: rooms full of bots that each own a car (with two seats)
// and an avatar and stream both at the game's tick rate, as the players of a busy town do.
//
// It runs the server in this process on a thread of its own (or targets one with --connect) and
// reports: the server thread's CPU share, the time from a bot sending a car tick to another bot
// of its room receiving it (through the server, on loopback; it includes both bots' own
// servicing), the server's own time from reading datagrams to sending their relays, and the
// bytes of a car tick.
//
// The bots speak the protocol directly (no devices), so the bench measures the server and the
// wire, not the game. Each car tick carries the same values the car controller and its fuel tank
// write, except that the first four bytes (the position's x) hold the send time in microseconds.
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>
#include <enet/enet.h>
#include <fmt/format.h>

#include <openssl/rand.h>

#include "engine/base/Config.h"
#include "engine/base/Log.h"
#include "protocol/realtime/Enet.h"
#include "protocol/realtime/Messages.h"
#include "protocol/realtime/StateStream.h"
#include "protocol/ticket/IdentityTicket.h"
#include "servers/rooms/RoomServer.h"

namespace pr = realtime::protocol;

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point kStart = Clock::now();

uint32_t nowMicros() {
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - kStart).count());
}
double nowSeconds() { return std::chrono::duration<double>(Clock::now() - kStart).count(); }

struct Options {
  int rooms = 100;
  int players = 7;
  int rate = 10;        ///< ticks per second per player
  double seconds = 10;  ///< measured
  double warmup = 3;
  int threads = 4;      ///< bot threads
  std::string connect;  ///< host:port of a running server; empty: one in this process
  std::string config;   ///< with --connect: the configuration whose keys.room_ticket_key it takes
  uint32_t maxPeers = roomserver::ServerSettings{}.maxPeers;
  int batchMicros = 0;
};

// The car's tick as the game writes it (controller values, then fuel), with the send time first.
std::vector<uint8_t> carState(uint32_t sentMicros) {
  std::vector<uint8_t> out;
  auto s = pr::StateStream::writing(out);
  s.writeVector3({2791.25f, 2.07f, 1398.5f});
  s.writeQuaternion({0.92f, 0.01f, 0.38f, -0.02f});
  s.writeFloat(0.41f), s.writeFloat(-0.12f);  // rear-left sideways and front-left forward slip
  s.writeInt(142);                            // km/h
  s.writeFloat(-18.5f), s.writeFloat(-17.9f);  // front steer angles
  s.writeBool(false), s.writeBool(false), s.writeBool(true);  // brake, reverse, flashers
  s.writeFloat(612.4f);                                         // fuel
  std::memcpy(out.data(), &sentMicros, 4);
  return out;
}

std::vector<uint8_t> avatarState() {
  std::vector<uint8_t> out;
  auto s = pr::StateStream::writing(out);
  s.writeVector3({2789.7f, 2.0f, 1398.5f});
  s.writeQuaternion({1, 0, 0, 0});
  s.writeInt(0);   // seat view id
  s.writeByte(0);  // on foot
  return out;
}

struct Bot {
  int room = 0, index = 0;
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  bool joinSent = false;
  bool streaming = false;
  int32_t actor = 0;
  double nextTick = 0;
};

struct Shared {
  Options options;
  std::vector<uint8_t> ticketKey;  ///< the bots sign their identity tickets as the account server does
  std::vector<std::unique_ptr<std::atomic<bool>>> roomReady;
  std::atomic<int> streaming{0};
  std::atomic<bool> measuring{false};
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> ticksSent{0}, carTicksReceived{0};
  std::mutex latencyMutex;
  std::vector<uint32_t> latencies;  ///< microseconds, while measuring
};

void send(Bot& bot, const std::vector<uint8_t>& bytes, bool reliable) {
  ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  enet_peer_send(bot.peer, reliable ? pr::kReliableChannel : pr::kStreamChannel, p);
}

std::string roomName(int room) { return fmt::format("load {}", room); }

void handle(Bot& bot, Shared& shared, std::span<const uint8_t> bytes, std::vector<uint32_t>& latencies) {
  pr::ServerMessage m;
  try {
    m = pr::decodeServerMessage(bytes);
  } catch (const pr::ProtocolError& e) {
    std::fprintf(stderr, "bot: bad message from the server: %s\n", e.what());
    return;
  }
  if (std::holds_alternative<pr::Welcome>(m) && bot.index == 0) {
    send(bot, pr::encode(pr::CreateRoom{.name = roomName(bot.room), .options = {.maxPlayers = 7}}), true);
    bot.joinSent = true;
  } else if (auto* joined = std::get_if<pr::RoomJoined>(&m)) {
    bot.actor = joined->localActor;
    const int32_t base = bot.actor * pr::kViewsPerActor;
    send(bot, pr::encode(pr::Instantiate{.templateName = "MiaMelodic2017_17", .viewIds = {base + 1, base + 2, base + 3}}),
         true);
    send(bot, pr::encode(pr::Instantiate{.templateName = "AlKingCharacter", .viewIds = {base + 4}}), true);
    if (bot.index == 0) shared.roomReady[bot.room]->store(true);
    bot.streaming = true;
    // Spread the bots' ticks over the period, as players' phones are.
    bot.nextTick = nowSeconds() + ((bot.room * 7 + bot.index * 13) % 100) / 100.0 / shared.options.rate;
    shared.streaming++;
  } else if (auto* failed = std::get_if<pr::OperationFailed>(&m)) {
    if (failed->operation == pr::MessageType::JoinRoom) bot.joinSent = false;  // try again
  } else if (auto* tick = std::get_if<pr::StreamTick>(&m)) {
    for (const auto& e : tick->entries) {
      if (e.viewId % pr::kViewsPerActor != 1 || e.data.size() < 4) continue;  // car views only
      shared.carTicksReceived++;
      if (!shared.measuring) continue;
      uint32_t sent;
      std::memcpy(&sent, e.data.data(), 4);
      latencies.push_back(nowMicros() - sent);
    }
  }
}

void runBots(Shared& shared, std::vector<Bot*> bots) {
  std::vector<uint32_t> latencies;
  std::vector<pollfd> fds(bots.size());
  const double period = 1.0 / shared.options.rate;
  double nextFullService = 0;
  while (!shared.stop) {
    const double now = nowSeconds();
    const bool full = now >= nextFullService;  // everyone now and then: acknowledgements and pings
    if (full) nextFullService = now + 0.02;
    for (size_t i = 0; i < bots.size(); ++i) {
      Bot& bot = *bots[i];
      if (!full && !(fds[i].revents & POLLIN) && !(bot.streaming && now >= bot.nextTick) &&
          !(!bot.joinSent && bot.index > 0 && *shared.roomReady[bot.room]))
        continue;
      ENetEvent e;
      while (enet_host_service(bot.host, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_CONNECT) {
          const std::string name = fmt::format("bot{}x{}", bot.room, bot.index);
          send(bot,
               pr::encode(pr::Hello{.appVersion = "4.2",
                                    .ticket = protocol::issueIdentityTicket(name, shared.ticketKey, protocol::ticketClockNow())}),
               true);
        } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
          handle(bot, shared, {e.packet->data, e.packet->dataLength}, latencies);
          enet_packet_destroy(e.packet);
        } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
          std::fprintf(stderr, "bot %d-%d lost its connection\n", bot.room, bot.index);
        }
      }
      if (!bot.joinSent && bot.index > 0 && bot.peer->state == ENET_PEER_STATE_CONNECTED &&
          *shared.roomReady[bot.room]) {
        send(bot, pr::encode(pr::JoinRoom{.name = roomName(bot.room)}), true);
        bot.joinSent = true;
      }
      if (bot.streaming && now >= bot.nextTick) {
        const int32_t base = bot.actor * pr::kViewsPerActor;
        send(bot, pr::encode(pr::StreamTick{.entries = {{base + 1, carState(nowMicros())}, {base + 4, avatarState()}}}),
             false);
        shared.ticksSent++;
        bot.nextTick += period;
        if (bot.nextTick < now) bot.nextTick = now + period;
      }
      enet_host_flush(bot.host);
    }
    double wait = nextFullService - nowSeconds();
    for (Bot* b : bots)
      if (b->streaming) wait = std::min(wait, b->nextTick - nowSeconds());
    for (size_t i = 0; i < bots.size(); ++i) fds[i] = pollfd{bots[i]->host->socket, POLLIN, 0};
    ::poll(fds.data(), fds.size(), std::max(0, static_cast<int>(wait * 1000)));
  }
  std::lock_guard<std::mutex> lock(shared.latencyMutex);
  shared.latencies.insert(shared.latencies.end(), latencies.begin(), latencies.end());
}

double threadCpuSeconds(std::thread& t) {
  clockid_t id;
  pthread_getcpuclockid(t.native_handle(), &id);
  timespec ts{};
  clock_gettime(id, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

uint32_t percentile(std::vector<uint32_t>& v, double p) {
  if (v.empty()) return 0;
  const size_t k = std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5));
  std::nth_element(v.begin(), v.begin() + k, v.end());
  return v[k];
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App cli{"Load generator for brakora-rooms"};
  cli.add_option("--rooms", o.rooms, "rooms")->capture_default_str();
  cli.add_option("--players", o.players, "players in each room")->capture_default_str()->check(CLI::Range(1, 7));
  cli.add_option("--rate", o.rate, "state ticks per second of each player")->capture_default_str();
  cli.add_option("--seconds", o.seconds, "measured seconds")->capture_default_str();
  cli.add_option("--warmup", o.warmup, "seconds of streaming before measuring")->capture_default_str();
  cli.add_option("--threads", o.threads, "bot threads")->capture_default_str();
  cli.add_option("--batch-us", o.batchMicros, "the in-process server's least time between polls")->capture_default_str();
  cli.add_option("--max-peers", o.maxPeers, "the in-process server's peer limit")->capture_default_str();
  cli.add_option("--connect", o.connect, "HOST:PORT of a running brakora-rooms (default: one in this process)");
  cli.add_option("--config", o.config, "with --connect: the server's configuration (for its ticket key)");
  CLI11_PARSE(cli, argc, argv);

  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);

  engine::initLogging({.level = spdlog::level::warn});
  pr::initEnet();
  Shared shared;
  shared.options = o;
  if (o.connect.empty()) {
    shared.ticketKey.resize(32);
    RAND_bytes(shared.ticketKey.data(), 32);
  } else if (o.config.empty()) {
    std::fprintf(stderr, "--connect needs --config, for the server's keys.room_ticket_key\n");
    return 2;
  } else {
    shared.ticketKey = protocol::ticketKeyFromConfig(engine::Config::fromFile(o.config), "room_ticket_key");
  }
  for (int r = 0; r < o.rooms; ++r) shared.roomReady.push_back(std::make_unique<std::atomic<bool>>(false));

  std::unique_ptr<roomserver::RoomServer> server;
  std::thread serverThread;
  std::string host = "127.0.0.1";
  uint16_t port = 0;
  std::atomic<bool> serverStop{false};
  std::mutex serverMutex;  // the server is polled on its thread; its counters are read here
  auto serverStats = [&] {
    std::lock_guard<std::mutex> lock(serverMutex);
    return server ? server->stats() : roomserver::ServerStats{};
  };
  if (o.connect.empty()) {
    roomserver::ServerSettings settings;
    settings.ticketKey = shared.ticketKey;
    settings.port = 0;
    settings.maxPeers = o.maxPeers;
    server = std::make_unique<roomserver::RoomServer>(settings);
    port = server->port();
    serverThread = std::thread([&] {
      while (!serverStop) {
        const auto start = Clock::now();
        size_t n;
        {
          std::lock_guard<std::mutex> lock(serverMutex);
          n = server->poll(1);
        }
        if (n && o.batchMicros) std::this_thread::sleep_until(start + std::chrono::microseconds(o.batchMicros));
      }
    });
  } else {
    const auto colon = o.connect.rfind(':');
    host = o.connect.substr(0, colon);
    port = static_cast<uint16_t>(std::stoi(o.connect.substr(colon + 1)));
  }

  const int total = o.rooms * o.players;
  std::vector<Bot> bots(total);
  ENetAddress address{};
  enet_address_set_host(&address, host.c_str());
  address.port = port;
  for (int i = 0; i < total; ++i) {
    Bot& b = bots[i];
    b.room = i / o.players;
    b.index = i % o.players;
    // Each bot from an address of its own on the loopback range, as players' phones are.
    ENetAddress local{};
    enet_address_set_host(&local, fmt::format("127.1.{}.{}", i / 250, i % 250 + 1).c_str());
    b.host = enet_host_create(&local, 1, pr::kChannelCount, 0, 0);
    if (!b.host) {
      std::fprintf(stderr, "cannot open socket %d\n", i);
      return 1;
    }
    b.peer = enet_host_connect(b.host, &address, pr::kChannelCount, pr::kProtocolVersion);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < o.threads; ++t) {
    std::vector<Bot*> mine;
    for (int i = t; i < total; i += o.threads) mine.push_back(&bots[i]);
    threads.emplace_back(runBots, std::ref(shared), std::move(mine));
  }

  const double setupStart = nowSeconds();
  while (shared.streaming < total && nowSeconds() - setupStart < 60) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (shared.streaming < total) {
    std::fprintf(stderr, "only %d of %d bots got into their rooms\n", shared.streaming.load(), total);
    shared.stop = true;
    for (auto& t : threads) t.join();
    serverStop = true;
    if (serverThread.joinable()) serverThread.join();
    return 1;
  }
  std::printf("%d bots in %d rooms after %.1f s; warming up %.0f s\n", total, o.rooms, nowSeconds() - setupStart,
              o.warmup);
  std::this_thread::sleep_for(std::chrono::duration<double>(o.warmup));

  const roomserver::ServerStats before = serverStats();
  const double cpuBefore = server ? threadCpuSeconds(serverThread) : 0;
  const uint64_t sentBefore = shared.ticksSent, receivedBefore = shared.carTicksReceived;
  const double measureStart = nowSeconds();
  shared.measuring = true;
  std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
  shared.measuring = false;
  const double elapsed = nowSeconds() - measureStart;
  const double cpu = server ? threadCpuSeconds(serverThread) - cpuBefore : 0;
  const roomserver::ServerStats after = serverStats();
  const uint64_t sent = shared.ticksSent - sentBefore, received = shared.carTicksReceived - receivedBefore;

  shared.stop = true;
  for (auto& t : threads) t.join();
  serverStop = true;
  if (serverThread.joinable()) serverThread.join();

  auto& lat = shared.latencies;
  const size_t samples = lat.size();
  const uint32_t p50 = percentile(lat, 0.50), p99 = percentile(lat, 0.99), p999 = percentile(lat, 0.999);
  const uint32_t worst = lat.empty() ? 0 : *std::max_element(lat.begin(), lat.end());
  const auto car = carState(0);
  const auto both = pr::encode(pr::StreamTick{.entries = {{7001, car}, {7004, avatarState()}}});

  std::printf("rooms %d x %d players, a car and an avatar each at %d ticks/s, %.1f s measured\n", o.rooms, o.players,
              o.rate, elapsed);
  if (server)
    std::printf("server CPU: %.1f%% of one core (%.2f s in %.1f s)\n", 100 * cpu / elapsed, cpu, elapsed);
  std::printf("end to end, a bot's send to another bot's receipt through the server: p50 %u us, p99 %u us, p99.9 %u us, max %u us (%zu ticks)\n",
              p50, p99, p999, worst, samples);
  if (server) {
    const auto batches = after.batches.since(before.batches);
    std::printf("the relay itself, datagrams read to their relays sent: p50 %u us, p99 %u us, p99.9 %u us (%lu batches)\n",
                batches.percentile(0.5), batches.percentile(0.99), batches.percentile(0.999),
                static_cast<unsigned long>(batches.count()));
  }
  std::printf("car state tick: %zu bytes of payload (%zu of values); a tick packet with car and avatar: %zu bytes\n",
              pr::streamEntrySize(7001, car.size()), car.size(), both.size());
  const double expected = static_cast<double>(sent) * (o.players - 1);
  std::printf("ticks sent %lu, car ticks received %lu of about %.0f (%.2f%%)\n", static_cast<unsigned long>(sent),
              static_cast<unsigned long>(received), expected, expected > 0 ? 100.0 * received / expected : 0.0);
  if (server)
    std::printf("server traffic: %.0f datagrams/s in, %.0f out; %.1f MB/s in, %.1f out\n",
                (after.packetsIn - before.packetsIn) / elapsed, (after.packetsOut - before.packetsOut) / elapsed,
                (after.bytesIn - before.bytesIn) / elapsed / 1e6, (after.bytesOut - before.bytesOut) / elapsed / 1e6);
  for (Bot& b : bots) enet_host_destroy(b.host);
  return 0;
}
