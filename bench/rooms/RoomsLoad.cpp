// Load generator for the room service: rooms full of bots that each own a car (with two seats)
// and an avatar and stream both at the game's tick rate, as the players of a busy town do.
//
// It runs the server in this process on a thread of its own (or targets one with --connect) and
// reports: the server thread's CPU share, the time from a bot sending a car tick to another bot
// of its room receiving it (through the server, on loopback; it includes both bots' own
// servicing), the server's own time from reading datagrams to sending their relays, and the
// bytes of a car tick.
//
// --connect takes one or more running nodes (HOST:PORT,HOST:PORT...): the bots of room r go to
// node r mod N, and follow redirects to rooms on other nodes as the game's client does; the join
// times, direct and redirected, are reported. --server-pid gives the CPU of running servers over
// the measured seconds. --bare drives bench_bare_relay instead: no hello and no join, the bots
// stream from their connection on, and the relay groups them in the order they come.
//
// The bots speak the protocol directly (no devices), so the bench measures the server and the
// wire, not the game. Each car tick carries the same values the car controller and its fuel tank
// write, except that the first four bytes (the position's x) hold the send time in microseconds.
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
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
  std::vector<std::string> connect;  ///< host:port of running nodes; empty: one in this process
  std::string config;                ///< with --connect: the configuration whose keys.room_ticket_key it takes
  std::vector<int> serverPids;       ///< processes whose CPU is measured
  std::string prefix = "load";       ///< room names: "<prefix> <n>"
  bool bare = false;                 ///< against bench_bare_relay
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
  std::string ticket;  ///< of a redirect being followed: sent with the hello
  double joinAsked = 0;
  bool redirected = false;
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
  std::vector<uint32_t> directJoins, redirectedJoins;  ///< from the join request to the room (us)
  std::atomic<int> redirects{0};
};

void send(Bot& bot, const std::vector<uint8_t>& bytes, bool reliable) {
  ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  enet_peer_send(bot.peer, reliable ? pr::kReliableChannel : pr::kStreamChannel, p);
}

std::string prefix = "load";
std::string roomName(int room) { return fmt::format("{} {}", prefix, room); }
// The bots' player names: the prefix's letters and digits, so that two generators on one
// service do not take each other's names.
std::string userPrefix() {
  std::string out;
  for (char c : prefix)
    if (std::isalnum(static_cast<unsigned char>(c))) out += c;
  return out;
}

// Bot `i`'s socket: towards a node on loopback, from an address of its own in 127.1.0.0/16, as
// players' phones each have one (the server holds each address to a few peers).
ENetHost* openBotHost(int i, const std::string& nodeHost) {
  if (nodeHost.rfind("127.", 0) != 0) return enet_host_create(nullptr, 1, pr::kChannelCount, 0, 0);
  ENetAddress local{};
  enet_address_set_host(&local, fmt::format("127.1.{}.{}", i / 250, i % 250 + 1).c_str());
  return enet_host_create(&local, 1, pr::kChannelCount, 0, 0);
}

void startStreaming(Bot& bot, Shared& shared) {
  bot.streaming = true;
  // Spread the bots' ticks over the period, as players' phones are.
  bot.nextTick = nowSeconds() + ((bot.room * 7 + bot.index * 13) % 100) / 100.0 / shared.options.rate;
  shared.streaming++;
}

// A room on another node: leave this one and go there with the ticket (the hello and the
// ticketed join go together when the connection is up).
void followRedirect(Bot& bot, const Shared& shared, const pr::Redirect& r) {
  enet_peer_disconnect_now(bot.peer, 0);
  enet_host_flush(bot.host);
  enet_host_destroy(bot.host);
  bot.host = openBotHost(bot.room * shared.options.players + bot.index, r.host);
  ENetAddress a{};
  enet_address_set_host(&a, r.host.c_str());
  a.port = r.port;
  bot.peer = enet_host_connect(bot.host, &a, pr::kChannelCount, pr::kProtocolVersion);
  bot.ticket = r.ticket;
  bot.redirected = true;
}

struct Joins {
  std::vector<uint32_t> direct, redirected;
};

void handle(Bot& bot, Shared& shared, std::span<const uint8_t> bytes, std::vector<uint32_t>& latencies, Joins& joins) {
  pr::ServerMessage m;
  try {
    m = pr::decodeServerMessage(bytes);
  } catch (const pr::ProtocolError& e) {
    std::fprintf(stderr, "bot: bad message from the server: %s\n", e.what());
    return;
  }
  if (std::holds_alternative<pr::Welcome>(m) && bot.index == 0) {
    if (!bot.ticket.empty()) return;  // the join went with the hello
    send(bot, pr::encode(pr::CreateRoom{.name = roomName(bot.room), .options = {.maxPlayers = 7}}), true);
    bot.joinSent = true;
    bot.joinAsked = nowSeconds();
  } else if (auto* redirect = std::get_if<pr::Redirect>(&m)) {
    shared.redirects++;
    followRedirect(bot, shared, *redirect);
  } else if (auto* joined = std::get_if<pr::RoomJoined>(&m)) {
    (bot.redirected ? joins.redirected : joins.direct)
        .push_back(static_cast<uint32_t>((nowSeconds() - bot.joinAsked) * 1e6));
    bot.ticket.clear();
    bot.actor = joined->localActor;
    const int32_t base = bot.actor * pr::kViewsPerActor;
    send(bot, pr::encode(pr::Instantiate{.templateName = "MiaMelodic2017_17", .viewIds = {base + 1, base + 2, base + 3}}),
         true);
    send(bot, pr::encode(pr::Instantiate{.templateName = "AlKingCharacter", .viewIds = {base + 4}}), true);
    if (bot.index == 0) shared.roomReady[bot.room]->store(true);
    startStreaming(bot, shared);
  } else if (auto* failed = std::get_if<pr::OperationFailed>(&m)) {
    std::fprintf(stderr, "bot %d-%d: %s refused: %s\n", bot.room, bot.index, pr::messageName(failed->operation),
                 pr::reasonName(failed->reason));
    // Again, on the node it is on now (a ticket that ran out while the machine was busy, a room
    // that filled up meanwhile).
    bot.ticket.clear();
    if (bot.index == 0 && failed->operation == pr::MessageType::CreateRoom) {
      send(bot, pr::encode(pr::CreateRoom{.name = roomName(bot.room), .options = {.maxPlayers = 7}}), true);
      bot.joinAsked = nowSeconds();
    } else {
      bot.joinSent = false;
    }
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
  Joins joins;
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
          if (shared.options.bare) {
            bot.actor = bot.index + 1;
            startStreaming(bot, shared);
            continue;
          }
          const std::string name = fmt::format("{}{}x{}", userPrefix(), bot.room, bot.index);
          send(bot,
               pr::encode(pr::Hello{.appVersion = "4.2",
                                    .ticket = protocol::issueIdentityTicket(name, shared.ticketKey, protocol::ticketClockNow())}),
               true);
          if (!bot.ticket.empty()) send(bot, pr::encode(pr::JoinWithTicket{.ticket = bot.ticket}), true);
        } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
          ENetHost* before = bot.host;
          handle(bot, shared, {e.packet->data, e.packet->dataLength}, latencies, joins);
          enet_packet_destroy(e.packet);
          if (bot.host != before) break;  // followed a redirect: the old host is gone
        } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
          std::fprintf(stderr, "bot %d-%d lost its connection\n", bot.room, bot.index);
        }
      }
      if (!shared.options.bare && !bot.joinSent && bot.index > 0 && bot.ticket.empty() &&
          bot.peer->state == ENET_PEER_STATE_CONNECTED && *shared.roomReady[bot.room]) {
        send(bot, pr::encode(pr::JoinRoom{.name = roomName(bot.room)}), true);
        bot.joinSent = true;
        bot.joinAsked = nowSeconds();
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
  shared.directJoins.insert(shared.directJoins.end(), joins.direct.begin(), joins.direct.end());
  shared.redirectedJoins.insert(shared.redirectedJoins.end(), joins.redirected.begin(), joins.redirected.end());
}

// A process's CPU time (user and system) from /proc.
double processCpuSeconds(int pid) {
  FILE* f = std::fopen(fmt::format("/proc/{}/stat", pid).c_str(), "r");
  if (!f) return 0;
  char buffer[1024] = {};
  const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  const char* p = std::strrchr(buffer, ')');  // the name may hold spaces
  if (!p || n == 0) return 0;
  unsigned long utime = 0, stime = 0;
  // After the name: state, then 10 fields, then utime and stime.
  if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return 0;
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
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
  cli.add_option("--connect", o.connect, "HOST:PORT of running nodes (default: a server in this process)")
      ->delimiter(',');
  cli.add_option("--config", o.config, "with --connect: the servers' configuration (for its ticket key)");
  cli.add_option("--server-pid", o.serverPids, "a running server whose CPU is measured")->delimiter(',');
  cli.add_option("--prefix", o.prefix, "the rooms' names begin with this")->capture_default_str();
  cli.add_flag("--bare", o.bare, "drive bench_bare_relay (no hello, no join)");
  CLI11_PARSE(cli, argc, argv);
  prefix = o.prefix;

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
  } else if (o.bare) {
    // The bare relay takes no hello.
  } else if (o.config.empty()) {
    std::fprintf(stderr, "--connect needs --config, for the server's keys.room_ticket_key\n");
    return 2;
  } else {
    shared.ticketKey = protocol::ticketKeyFromConfig(engine::Config::fromFile(o.config), "room_ticket_key");
  }
  for (int r = 0; r < o.rooms; ++r) shared.roomReady.push_back(std::make_unique<std::atomic<bool>>(false));

  std::unique_ptr<roomserver::RoomServer> server;
  std::thread serverThread;
  std::vector<std::pair<std::string, uint16_t>> nodes;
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
    nodes.emplace_back("127.0.0.1", server->port());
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
    for (const auto& c : o.connect) {
      const auto colon = c.rfind(':');
      if (colon == std::string::npos) {
        std::fprintf(stderr, "--connect %s: not HOST:PORT\n", c.c_str());
        return 2;
      }
      nodes.emplace_back(c.substr(0, colon), static_cast<uint16_t>(std::stoi(c.substr(colon + 1))));
    }
  }

  const int total = o.rooms * o.players;
  std::vector<Bot> bots(total);
  for (int i = 0; i < total; ++i) {
    Bot& b = bots[i];
    b.room = i / o.players;
    b.index = i % o.players;
    ENetAddress address{};
    const auto& [host, port] = nodes[static_cast<size_t>(b.room) % nodes.size()];
    enet_address_set_host(&address, host.c_str());
    address.port = port;
    b.host = openBotHost(i, host);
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
  // On a busy machine a few bots may lose their connection while the rest come in: the run goes
  // on with nine in ten or more, and says so.
  if (shared.streaming < total)
    std::printf("only %d of %d bots got into their rooms\n", shared.streaming.load(), total);
  if (shared.streaming * 10 < total * 9) {
    shared.stop = true;
    for (auto& t : threads) t.join();
    serverStop = true;
    if (serverThread.joinable()) serverThread.join();
    return 1;
  }
  std::printf("%d bots in %d rooms after %.1f s; warming up %.0f s\n", shared.streaming.load(), o.rooms,
              nowSeconds() - setupStart, o.warmup);
  std::this_thread::sleep_for(std::chrono::duration<double>(o.warmup));

  const roomserver::ServerStats before = serverStats();
  const double cpuBefore = server ? threadCpuSeconds(serverThread) : 0;
  std::vector<double> pidCpuBefore;
  for (int pid : o.serverPids) pidCpuBefore.push_back(processCpuSeconds(pid));
  const uint64_t sentBefore = shared.ticksSent, receivedBefore = shared.carTicksReceived;
  const double measureStart = nowSeconds();
  shared.measuring = true;
  std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
  shared.measuring = false;
  const double elapsed = nowSeconds() - measureStart;
  const double cpu = server ? threadCpuSeconds(serverThread) - cpuBefore : 0;
  std::vector<double> pidCpu;
  for (size_t i = 0; i < o.serverPids.size(); ++i) pidCpu.push_back(processCpuSeconds(o.serverPids[i]) - pidCpuBefore[i]);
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
  for (size_t i = 0; i < pidCpu.size(); ++i)
    std::printf("process %d CPU: %.1f%% of one core\n", o.serverPids[i], 100 * pidCpu[i] / elapsed);
  std::printf("messages relayed to bots: %.0f/s (car and avatar ticks sent %.0f/s)\n",
              static_cast<double>(received) * 2 / elapsed, static_cast<double>(sent) / elapsed);
  auto joinLine = [](const char* what, std::vector<uint32_t>& v) {
    if (!v.empty())
      std::printf("%s joins: %zu, p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", what, v.size(), percentile(v, 0.5) / 1e3,
                  percentile(v, 0.99) / 1e3, *std::max_element(v.begin(), v.end()) / 1e3);
  };
  joinLine("direct", shared.directJoins);
  joinLine("redirected", shared.redirectedJoins);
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
  // The bots leave as players do, so that a run that follows on the same server finds their
  // slots free at once rather than after the peers' time-out.
  for (Bot& b : bots) {
    enet_peer_disconnect_now(b.peer, 0);
    enet_host_destroy(b.host);
  }
  return 0;
}
