#include "servers/account/AccountServer.h"

#include <sys/resource.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>
#include <fmt/format.h>

#include "servers/account/VersionEndpoint.h"

namespace accountserver {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

AccountServer::AccountServer(ServerOptions options, std::shared_ptr<spdlog::logger> log)
    : options_(std::move(options)), log_(std::move(log)) {}

AccountServer::~AccountServer() { stop(); }

void AccountServer::addEndpoint(uint16_t port, std::map<std::string, HttpsEndpoint::Handler> routes) {
  extraEndpoints_.emplace_back(port, std::move(routes));
}

namespace {
asio::ip::address listenAddress(const std::string& text) {
  boost::system::error_code ec;
  auto address = asio::ip::make_address(text, ec);
  if (ec) throw std::runtime_error("account.listen must be an IP address, not '" + text + "'");
  return address;
}

std::unique_ptr<asio::ssl::context> makeTls(const ServerOptions& o) {
  auto tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
  tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                   asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
  try {
    tls->use_certificate_chain_file(o.tlsCert.string());
  } catch (const boost::system::system_error& e) {
    throw std::runtime_error("cannot use the TLS certificate " + o.tlsCert.string() + ": " + e.code().message());
  }
  try {
    tls->use_private_key_file(o.tlsKey.string(), asio::ssl::context::pem);
  } catch (const boost::system::system_error& e) {
    throw std::runtime_error("cannot use the TLS key " + o.tlsKey.string() + ": " + e.code().message());
  }
  return tls;
}

template <class F>
auto binding(const char* what, uint16_t port, F&& f) {
  try {
    return f();
  } catch (const boost::system::system_error& e) {
    throw std::runtime_error(std::string("cannot listen for the ") + what + " on port " + std::to_string(port) + ": " +
                             e.code().message());
  }
}
}  // namespace

void AccountServer::fitToDescriptors() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  const size_t open = static_cast<size_t>(limit.rlim_cur);
  // Database connections, the listening sockets, logs and files, with room to spare.
  const size_t spare = 64 + static_cast<size_t>(options_.dbConnections);
  const size_t endpoints = 1 + extraEndpoints_.size();
  if (open < spare + 64)
    throw std::runtime_error("the process may open only " + std::to_string(open) + " descriptors; it needs " +
                             std::to_string(spare + 64) + " or more");
  const size_t available = open - spare;
  if (options_.maxConnections + endpoints * options_.maxHttpsConnections <= available) return;
  // The HTTPS endpoints take at most a quarter of what is left, the game socket the rest: a
  // server that runs out of descriptors turns real players away at accept.
  const size_t https = std::min(options_.maxHttpsConnections, std::max<size_t>(1, available / 4 / endpoints));
  const size_t game = std::min(options_.maxConnections, available - endpoints * https);
  log_->warn("the process may open {} descriptors: account.max_connections {} -> {}, account.max_https_connections {} -> {}",
             open, options_.maxConnections, game, options_.maxHttpsConnections, https);
  options_.maxConnections = game;
  options_.maxHttpsConnections = https;
}

void AccountServer::start() {
  const auto address = listenAddress(options_.listen);
  fitToDescriptors();
  if (options_.roomTicketKey.empty())
    throw std::runtime_error("keys.room_ticket_key is missing: run brakora-setup on the configuration's folder to add it");
  codec_ = std::make_unique<account::FrameCodec>(platform::AesCbc(options_.keys.aesKey, options_.keys.aesIv));
  tls_ = makeTls(options_);

  StorageOptions so;
  so.connections = options_.dbConnections;
  storage_ = openStorage(options_.db, so);
  log_->info("storage {} (schema version {})", storage_->describe(), storage_->schemaVersion());
  const auto registeredAt = std::chrono::steady_clock::now();
  storage_->registerNode(options_.nodeId, options_.nodeLeaseSeconds);
  presence_ = std::make_unique<PresenceRegistry>(*storage_, options_.nodeId);
  service_ = std::make_unique<AccountService>(*storage_, *presence_, log_, options_.roomTicketKey,
                                              Prices::fromFile(options_.catalog), &metrics_);

  db_ = std::make_unique<asio::thread_pool>(static_cast<size_t>(options_.dbThreads));
  std::vector<asio::io_context*> contexts;
  for (int i = 0; i < options_.ioThreads; ++i) {
    contexts_.push_back(std::make_unique<asio::io_context>(1));
    guards_.push_back(asio::make_work_guard(*contexts_.back()));
    contexts.push_back(contexts_.back().get());
  }

  GameContext game;
  game.codec = codec_.get();
  game.service = service_.get();
  game.db = db_.get();
  game.log = log_;
  game.timeouts = options_.timeouts;
  game.maxFrameBytes = options_.maxFrameBytes;
  game.metrics = &metrics_;
  game_ = binding("game socket", options_.gamePort, [&] {
    return std::make_unique<GameListener>(contexts, tcp::endpoint(address, options_.gamePort), game,
                                          options_.maxConnections, options_.maxConnectionsPerAddress);
  });
  // The HTTPS endpoints have threads of their own: a flood of TLS handshakes (each costs a
  // millisecond or more of CPU) must not delay the game socket's connections.
  std::vector<asio::io_context*> httpsContexts;
  for (int i = 0; i < options_.httpsThreads; ++i) {
    contexts_.push_back(std::make_unique<asio::io_context>(1));
    guards_.push_back(asio::make_work_guard(*contexts_.back()));
    httpsContexts.push_back(contexts_.back().get());
  }
  std::map<std::string, HttpsEndpoint::Handler> versionRoutes{
      {kVersionPath, versionHandler(*storage_, codec_->cipher(), *db_, log_)}};
  https_.push_back(binding("version endpoint", options_.versionPort, [&] {
    return std::make_unique<HttpsEndpoint>(httpsContexts, *tls_, tcp::endpoint(address, options_.versionPort),
                                           std::move(versionRoutes), log_, options_.timeouts.io,
                                           options_.maxHttpsConnections);
  }));
  for (auto& [port, routes] : extraEndpoints_) {
    https_.push_back(binding("https endpoint", port, [&] {
      return std::make_unique<HttpsEndpoint>(httpsContexts, *tls_, tcp::endpoint(address, port), std::move(routes),
                                             log_, options_.timeouts.io, options_.maxHttpsConnections);
    }));
  }

  if (options_.metricsPort) metricsPage_ = std::make_unique<metrics::MetricsServer>(registry_, options_.listen, options_.metricsPort, log_);
  for (auto& c : contexts_) threads_.emplace_back([io = c.get()] { io->run(); });
  started_ = true;
  game_->start();
  for (auto& h : https_) h->start();
  leaseTimer_ = std::make_unique<asio::steady_timer>(*contexts.front());
  lapseTimer_ = std::make_unique<asio::steady_timer>(*contexts.front());
  {
    const auto lease = std::chrono::duration<double>(options_.nodeLeaseSeconds);
    const auto margin = std::min<std::chrono::duration<double>>(std::chrono::seconds(1), lease / 10);
    leaseUntil_ = (registeredAt + std::chrono::duration_cast<std::chrono::steady_clock::duration>(lease - margin))
                      .time_since_epoch()
                      .count();
  }
  renewLease();
  watchLease();
  std::string more;
  for (const auto& [port, routes] : extraEndpoints_) more += fmt::format(", https port {}", port);
  log_->info("brakora-account listening: game {}:{}, version https://{}:{}{}{}, node {}", options_.listen,
             game_->port(), options_.listen, options_.versionPort, kVersionPath, more, options_.nodeId);
}

// Renews the node's lease a few times per lease period, so a slow database call or two never
// lets it lapse.
void AccountServer::renewLease() {
  const auto period = std::chrono::duration<double>(options_.nodeLeaseSeconds / 3);
  leaseTimer_->expires_after(std::chrono::duration_cast<std::chrono::milliseconds>(period));
  leaseTimer_->async_wait([this](const boost::system::error_code& ec) {
    if (ec) return;
    // One renewal at a time: a call that hangs on the database is not joined by more.
    if (!renewing_.exchange(true)) asio::post(*db_, [this] { renewNow(); });
    renewLease();
  });
}

void AccountServer::renewNow() {
  const auto asked = std::chrono::steady_clock::now();
  try {
    // After a lapse every player of this node was let go: registering again clears the rows
    // their sessions could not remove while the database was away.
    if (leaseHeld_) storage_->renewNode(options_.nodeId, options_.nodeLeaseSeconds);
    else storage_->registerNode(options_.nodeId, options_.nodeLeaseSeconds);
    // The lease runs from the database's clock at the call, which is no earlier than `asked`;
    // this node counts it as over a little before the others may.
    const auto lease = std::chrono::duration<double>(options_.nodeLeaseSeconds);
    const auto margin = std::min<std::chrono::duration<double>>(std::chrono::seconds(1), lease / 10);
    leaseUntil_ = (asked + std::chrono::duration_cast<std::chrono::steady_clock::duration>(lease - margin))
                      .time_since_epoch()
                      .count();
    if (!leaseHeld_.exchange(true)) {
      service_->setLeaseHeld(true);
      log_->warn("node lease held again: this node serves players again");
    }
  } catch (const std::exception& e) {
    metrics_.databaseError();
    log_->error("node lease not renewed: {}", e.what());
  }
  renewing_ = false;
}

void AccountServer::watchLease() {
  const auto period = std::chrono::duration<double>(std::min(0.25, options_.nodeLeaseSeconds / 20));
  lapseTimer_->expires_after(std::chrono::duration_cast<std::chrono::milliseconds>(period));
  lapseTimer_->async_wait([this](const boost::system::error_code& ec) {
    if (ec) return;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    if (leaseHeld_ && now > leaseUntil_.load() && leaseHeld_.exchange(false)) {
      // The other nodes may take this node's players from now on: it stops acting for them.
      service_->setLeaseHeld(false);
      log_->error("node lease lapsed: ending this node's players' sessions until it holds a lease again");
      game_->closePlayerSessions("node lease lapsed");
    }
    watchLease();
  });
}

void AccountServer::stop() {
  if (!started_) return;
  started_ = false;
  game_->stop();
  for (auto& h : https_) h->stop();
  asio::post(leaseTimer_->get_executor(), [this] {
    leaseTimer_->cancel();
    lapseTimer_->cancel();
  });
  // Each connection gives its username up as it ends; wait a little for them.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (game_->connections() > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  try {
    storage_->removeNode(options_.nodeId);
  } catch (const std::exception& e) {
    log_->error("could not give this node's players up: {}", e.what());
  }
  guards_.clear();
  for (auto& c : contexts_) c->stop();
  for (auto& t : threads_) t.join();
  threads_.clear();
  db_->join();
  metricsPage_.reset();
  // Last, so that writes still queued report to executors that still exist.
  service_.reset();
  presence_.reset();
  storage_.reset();
  log_->info("brakora-account stopped");
}

}  // namespace accountserver
