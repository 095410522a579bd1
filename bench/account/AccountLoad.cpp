// bench_account_load [--connections N] [--seconds S] [--idle M] [--db sqlite|postgresql|both]
//                    [--set 'KEY = VALUE']...
//
// Starts brakora-account (the release build beside this program) on loopback, claims one player
// per connection, and lets N connections each fetch and store their record in a loop, as the game
// syncs, for S seconds; every request counts. Prints requests per second and the latency
// percentiles. Then opens M connections that fetch their player and go quiet, and prints the
// server's resident memory per idle connection. Traffic stays on 127.0.0.1 and ends on its own.
//
// --flood-idle N opens N more connections from one address (127.0.0.99) that only send a
// heartbeat now and then, and --tls-flood N keeps N TLS clients fetching the version endpoint
// over fresh connections, both while the N connections are measured: compare with a run without.
// Towards a server on loopback each measured connection comes from an address of its own in
// 127.5.0.0/16, as players' phones do (the server holds one address to a few connections).
//
// bench_account_load --connect HOST:PORT[,HOST:PORT...] --config FILE [--login] ...
// drives running servers instead (several nodes on one database: connection i goes to node
// i mod N), with the keys of FILE. --login makes every round a whole login (connect, fetch,
// which puts the name in play on that node, store, close), so the nodes hand names to each
// other through the database all the time.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "engine/base/Config.h"
#include "protocol/account/FrameCodec.h"
#include "protocol/account/ServerRequestMessage.h"
#include "protocol/account/UserInformationSentSerializable.h"
#include "support/Postgres.h"
#include "support/Process.h"
#include "support/TestSupport.h"
#include "servers/account/VersionEndpoint.h"

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

std::filesystem::path programDir() {
  if (const char* d = std::getenv("BRAKORA_BIN_DIR"); d && *d) return d;
  // build/<kind>/bench/account/bench_account_load -> build/<kind>/bin
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path() / "bin";
}

long residentKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// One blocking request on a fresh or open socket (set-up and the idle connections).
std::string requestOn(tcp::socket& s, const account::FrameCodec& codec, uint8_t reqID, const std::string& msg) {
  asio::write(s, asio::buffer(codec.encode(account::ServerRequestMessage{reqID, msg}.toJson())));
  asio::streambuf in;
  const size_t n = asio::read_until(s, in, "<EOF>");
  std::string frame(asio::buffers_begin(in.data()), asio::buffers_begin(in.data()) + static_cast<long>(n) - 5);
  return codec.decode(frame);
}

// Connection `i` towards a node on loopback comes from 127.5.x.y of its own.
void fromOwnAddress(tcp::socket& s, size_t i, const tcp::endpoint& to) {
  if (!to.address().is_loopback()) return;
  s.open(tcp::v4());
  s.set_option(asio::socket_base::reuse_address(true));
  s.bind(tcp::endpoint(asio::ip::make_address_v4(fmt::format("127.5.{}.{}", i / 250, i % 250 + 1)), 0));
}

// The abuse beside the measured connections: idle connections from one address that send a
// heartbeat every 20 s, and TLS clients fetching the version endpoint over and over.
struct Flood {
  asio::io_context io;
  std::vector<std::unique_ptr<tcp::socket>> idle;
  std::atomic<bool> stop{false};
  std::atomic<long> versions{0}, versionErrors{0};
  std::vector<std::thread> threads;

  void start(const tcp::endpoint& game, const tcp::endpoint& version, int idleCount, int tlsClients) {
    for (int i = 0; i < idleCount; ++i) {
      auto s = std::make_unique<tcp::socket>(io);
      s->open(tcp::v4());
      s->bind(tcp::endpoint(asio::ip::make_address_v4("127.0.0.99"), 0));
      s->async_connect(game, [](const boost::system::error_code&) {});
      idle.push_back(std::move(s));
    }
    threads.emplace_back([this] {
      while (!stop) {
        io.run_for(std::chrono::milliseconds(200));
        static auto next = Clock::now();
        if (Clock::now() >= next) {
          next = Clock::now() + std::chrono::seconds(20);
          for (auto& s : idle) {
            boost::system::error_code ignored;
            s->write_some(asio::buffer("\x01", 1), ignored);
          }
        }
      }
    });
    for (int t = 0; t < tlsClients; ++t)
      threads.emplace_back([this, version] {
        namespace beast = boost::beast;
        namespace http = beast::http;
        asio::io_context local;
        asio::ssl::context tls(asio::ssl::context::tls_client);
        tls.set_verify_mode(asio::ssl::verify_none);  // only the handshake's work counts here
        while (!stop) {
          try {
            beast::ssl_stream<beast::tcp_stream> stream(local, tls);
            beast::get_lowest_layer(stream).connect(version);
            stream.handshake(asio::ssl::stream_base::client);
            http::request<http::empty_body> req(http::verb::get, accountserver::kVersionPath, 11);
            req.set(http::field::host, "127.0.0.1");
            http::write(stream, req);
            beast::flat_buffer buffer;
            http::response<http::string_body> res;
            http::read(stream, buffer, res);
            ++versions;
            beast::error_code ignored;
            stream.shutdown(ignored);
          } catch (const std::exception&) {
            ++versionErrors;
          }
        }
      });
  }
  void finish() {
    stop = true;
    for (auto& t : threads) t.join();
    std::printf("flood: %zu idle connections from one address; %ld version fetches over TLS (%ld failed)\n", idle.size(),
                versions.load(), versionErrors.load());
  }
};

struct Stats {
  std::mutex mutex;
  std::vector<uint32_t> micros[2];  ///< latency of every counted get and set (us)
  std::atomic<long> errors{0};
  std::atomic<long> heldAtEnd{0};  ///< logins still waiting for their name when the run ended
};

asio::awaitable<void> player(std::vector<tcp::endpoint> nodes, size_t first, bool login, const account::FrameCodec& codec,
                             std::string name, Clock::time_point countFrom, Clock::time_point until, Stats& stats) {
  std::vector<uint32_t> mine[2];
  size_t node = first;
  try {
    tcp::socket s(co_await asio::this_coro::executor);
    fromOwnAddress(s, first, nodes[node % nodes.size()]);
    co_await s.async_connect(nodes[node % nodes.size()], asio::use_awaitable);
    s.set_option(tcp::no_delay(true));
    const std::string get = codec.encode(account::ServerRequestMessage{1, name}.toJson());
    account::UserInformationSentSerializable record;
    record.userName = name;
    asio::streambuf in;
    auto ask = [&](const std::string& frame) -> asio::awaitable<std::string> {
      co_await asio::async_write(s, asio::buffer(frame), asio::use_awaitable);
      const size_t n = co_await asio::async_read_until(s, in, "<EOF>", asio::use_awaitable);
      std::string body(asio::buffers_begin(in.data()), asio::buffers_begin(in.data()) + static_cast<long>(n) - 5);
      in.consume(n);
      co_return codec.decode(body);
    };
    for (int32_t round = 0; Clock::now() < until; ++round) {
      if (login && round > 0) {
        // The next login goes to the next node: the name moves between nodes every round.
        s.close();
        in.consume(in.size());
        s = tcp::socket(co_await asio::this_coro::executor);
        fromOwnAddress(s, first, nodes[(node + 1) % nodes.size()]);
        co_await s.async_connect(nodes[++node % nodes.size()], asio::use_awaitable);
        s.set_option(tcp::no_delay(true));
      }
      for (int step = 0; step < 2; ++step) {
        std::string frame;
        if (step == 0) {
          frame = get;
        } else {
          // What a player stores between drifts: the record as it is (the server refuses coins
          // beyond what play can have earned since the last store).
          frame = codec.encode(account::ServerRequestMessage{0, record.toJson()}.toJson());
        }
        const auto t0 = Clock::now();
        std::string reply = co_await ask(frame);
        // A name just given up on another node may still be held there for a moment.
        while (login && step == 0 && reply == "2" && Clock::now() < until) reply = co_await ask(frame);
        const auto t1 = Clock::now();
        if (login && step == 0 && reply == "2") {
          ++stats.heldAtEnd;  // the run ended while the name was still held: not a failure
          break;
        }
        if ((step == 0 && reply.size() < 2) || (step == 1 && reply != "1")) ++stats.errors;
        if (t0 >= countFrom && t1 <= until)
          mine[step].push_back(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0).count()));
      }
    }
  } catch (const std::exception&) {
    ++stats.errors;
  }
  std::lock_guard lock(stats.mutex);
  for (int k = 0; k < 2; ++k) stats.micros[k].insert(stats.micros[k].end(), mine[k].begin(), mine[k].end());
}

struct Options {
  int connections = 200;
  double seconds = 5;
  int idle = 2000;
  std::string db = "both";
  std::vector<std::string> settings;  ///< extra [account] lines, such as "io_threads = 4"
  int clientThreads = 4;
  std::vector<std::string> connect;  ///< running nodes
  std::string config;                ///< their configuration (the keys)
  bool login = false;
  int floodIdle = 0;   ///< idle connections from one address beside the measured ones
  int tlsFlood = 0;    ///< TLS clients fetching the version endpoint beside them
};

// N connections, get and set in a loop (or whole logins), the first second not counted; prints
// the requests per second and latencies.
void drive(const std::string& kind, const std::vector<tcp::endpoint>& nodes, const account::FrameCodec& codec,
           const Options& o, Stats& stats) {
  {
    asio::io_context setupIo;
    tcp::socket s(setupIo);
    s.connect(nodes.front());
    for (int i = 0; i < o.connections + o.idle; ++i) requestOn(s, codec, 2, "Load" + std::to_string(i));
  }
  asio::io_context io;
  const auto countFrom = Clock::now() + std::chrono::seconds(1);
  const auto until = countFrom + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
  for (int i = 0; i < o.connections; ++i)
    asio::co_spawn(io, player(nodes, static_cast<size_t>(i), o.login, codec, "Load" + std::to_string(i), countFrom, until, stats),
                   asio::detached);
  std::vector<std::thread> threads;
  for (int t = 0; t < o.clientThreads; ++t) threads.emplace_back([&] { io.run(); });
  for (auto& t : threads) t.join();

  std::vector<uint32_t> all = stats.micros[0];
  all.insert(all.end(), stats.micros[1].begin(), stats.micros[1].end());
  for (auto* m : {&all, &stats.micros[0], &stats.micros[1]}) std::sort(m->begin(), m->end());
  auto pct = [](const std::vector<uint32_t>& m, double p) {
    return m.empty() ? 0.0 : m[std::min(m.size() - 1, static_cast<size_t>(p * m.size()))] / 1000.0;
  };
  std::printf("%-10s %d connections on %zu node(s)%s, %.1f s: %.0f requests/s (get + set), p50 %.2f ms, p99 %.2f ms, "
              "max %.2f ms; get p50 %.2f p99 %.2f, set p50 %.2f p99 %.2f; errors %ld; %ld logins ended waiting for a held name\n",
              kind.c_str(), o.connections, nodes.size(), o.login ? ", a login each round" : "", o.seconds,
              all.size() / o.seconds, pct(all, 0.50), pct(all, 0.99), pct(all, 1.0), pct(stats.micros[0], 0.5),
              pct(stats.micros[0], 0.99), pct(stats.micros[1], 0.5), pct(stats.micros[1], 0.99), stats.errors.load(),
              stats.heldAtEnd.load());
  std::fflush(stdout);
}

void runOne(const std::string& kind, const Options& o) {
  testsupport::TempDir dir("brakora-load");
  std::unique_ptr<testsupport::PostgresServer> pg;
  std::string db = "sqlite:" + (dir / "brakora.db").string();
  if (kind == "postgresql") {
    pg = std::make_unique<testsupport::PostgresServer>();
    db = pg->url();
  }
  auto env = testsupport::makeLocalEnv(dir.path(), db);
  if (!o.settings.empty()) {
    std::string text = testsupport::readFile(env.configFile);
    std::string lines;
    for (const auto& s : o.settings) lines += s + "\n";
    text.insert(text.find("[account]\n") + 10, lines);
    testsupport::writeFile(env.configFile, text);
  }
  const auto keys = engine::Keys::fromConfig(env.config);
  const account::FrameCodec codec(platform::AesCbc(keys.aesKey, keys.aesIv));
  testsupport::Process server(programDir() / "brakora-account", {"--config", env.configFile.string()}, dir / "account.log");
  if (!server.waitForLog("brakora-account listening", std::chrono::seconds(30))) {
    std::cerr << "brakora-account did not start:\n" << server.log();
    return;
  }
  const tcp::endpoint at(asio::ip::make_address("127.0.0.1"), env.gamePort);
  Stats stats;
  std::unique_ptr<Flood> flood;
  if (o.floodIdle || o.tlsFlood) {
    flood = std::make_unique<Flood>();
    flood->start(at, tcp::endpoint(asio::ip::make_address("127.0.0.1"), env.versionPort), o.floodIdle, o.tlsFlood);
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
  drive(kind, {at}, codec, o, stats);
  if (flood) flood->finish();
  asio::io_context setupIo;

  // Memory: M more connections that fetch their player (now in play) and then stay quiet.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long before = residentKiB(server.pid());
  std::vector<tcp::socket> idle;
  idle.reserve(static_cast<size_t>(o.idle));
  for (int i = 0; i < o.idle; ++i) {
    idle.emplace_back(setupIo);
    fromOwnAddress(idle.back(), static_cast<size_t>(o.connections + i), at);
    idle.back().connect(at);
    if (requestOn(idle.back(), codec, 1, "Load" + std::to_string(o.connections + i)).size() < 2) ++stats.errors;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long after = residentKiB(server.pid());
  std::printf("%-10s %d idle connections: %.1f KiB each (server resident %.1f -> %.1f MiB)\n", kind.c_str(), o.idle,
              o.idle ? double(after - before) / o.idle : 0.0, before / 1024.0, after / 1024.0);
  std::fflush(stdout);
  idle.clear();
  server.stop();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"brakora-account load generator"};
  Options o;
  app.add_option("--connections", o.connections, "connections doing get and set in a loop")->capture_default_str();
  app.add_option("--seconds", o.seconds, "how long the load runs (after 1 s of warm-up)")->capture_default_str();
  app.add_option("--idle", o.idle, "idle connections for the memory figure")->capture_default_str();
  app.add_option("--db", o.db, "sqlite, postgresql or both")->capture_default_str();
  app.add_option("--client-threads", o.clientThreads, "threads of the load generator")->capture_default_str();
  app.add_option("--set", o.settings, "an extra [account] setting for the server, such as 'io_threads = 4'");
  app.add_option("--connect", o.connect, "HOST:PORT of running nodes instead of a server of its own")->delimiter(',');
  app.add_option("--config", o.config, "the running nodes' configuration (for the keys)");
  app.add_flag("--login", o.login, "every round a whole login, on the next node");
  app.add_option("--flood-idle", o.floodIdle, "idle connections from one address beside the measured ones");
  app.add_option("--tls-flood", o.tlsFlood, "TLS clients fetching the version endpoint beside them");
  CLI11_PARSE(app, argc, argv);
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  if (!o.connect.empty()) {
    if (o.config.empty()) {
      std::cerr << "--connect needs --config for the keys\n";
      return 2;
    }
    const auto keys = engine::Keys::fromConfig(engine::Config::fromFile(o.config));
    const account::FrameCodec codec(platform::AesCbc(keys.aesKey, keys.aesIv));
    std::vector<tcp::endpoint> nodes;
    for (const auto& c : o.connect) {
      const auto colon = c.rfind(':');
      nodes.emplace_back(asio::ip::make_address(c.substr(0, colon)), static_cast<uint16_t>(std::stoi(c.substr(colon + 1))));
    }
    Stats stats;
    drive("running", nodes, codec, o, stats);
    return 0;
  }
  for (const std::string kind : {"sqlite", "postgresql"})
    if (o.db == "both" || o.db == kind) runOne(kind, o);
  return 0;
}
