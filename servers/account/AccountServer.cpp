/*
 * Builds the account server out of its parts and takes it down again. start() opens the storage
 * first, then binds the ports, and only then runs the I/O threads, one for each io_context;
 * blocking database work goes to a separate pool, db_. The codec, service, pool and metrics are
 * handed to the game socket as plain pointers, so they must outlive its connections. stop() ends
 * the listeners first, then joins the threads, and lets the service and storage go last.
 */
#include "servers/account/AccountServer.h"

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

// The handlers wait here until start() moves them into an endpoint; a port added later is not
// picked up by a running server.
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
  // tls_server negotiates the version, so the older ones are switched off here, which leaves TLS
  // 1.2 and newer.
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

// Calls f and returns what it made; a system_error, such as a port already in use, is rethrown
// with the port's purpose and number in the text.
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

void AccountServer::start() {
  const auto address = listenAddress(options_.listen);
  codec_ = std::make_unique<account::FrameCodec>(platform::AesCbc(options_.keys.aesKey, options_.keys.aesIv));
  tls_ = makeTls(options_);

  StorageOptions so;
  so.connections = options_.dbConnections;
  storage_ = openStorage(options_.db, so);
  log_->info("storage {} (schema version {})", storage_->describe(), storage_->schemaVersion());
  storage_->registerNode(options_.nodeId, options_.nodeLeaseSeconds);
  presence_ = std::make_unique<PresenceRegistry>(*storage_, options_.nodeId);
  service_ = std::make_unique<AccountService>(*storage_, *presence_, log_, &metrics_);

  db_ = std::make_unique<asio::thread_pool>(static_cast<size_t>(options_.dbThreads));
  std::vector<asio::io_context*> contexts;
  for (int i = 0; i < options_.ioThreads; ++i) {
    contexts_.push_back(std::make_unique<asio::io_context>(1));
    // Without a guard, run() would return as soon as a context had no work, and connections given
    // to it later would not be served.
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
                                          options_.maxConnections);
  });
  std::map<std::string, HttpsEndpoint::Handler> versionRoutes{
      {kVersionPath, versionHandler(*storage_, codec_->cipher(), *db_, log_)}};
  https_.push_back(binding("version endpoint", options_.versionPort, [&] {
    return std::make_unique<HttpsEndpoint>(*contexts.front(), *tls_, tcp::endpoint(address, options_.versionPort),
                                           std::move(versionRoutes), log_, options_.timeouts.io);
  }));
  for (auto& [port, routes] : extraEndpoints_) {
    https_.push_back(binding("https endpoint", port, [&] {
      return std::make_unique<HttpsEndpoint>(*contexts.front(), *tls_, tcp::endpoint(address, port), std::move(routes),
                                             log_, options_.timeouts.io);
    }));
  }

  if (options_.metricsPort) metricsPage_ = std::make_unique<metrics::MetricsServer>(registry_, options_.listen, options_.metricsPort, log_);
  // Each context gets exactly one thread. They start after all the binds, so a port that cannot be
  // had throws before any of them runs.
  for (auto& c : contexts_) threads_.emplace_back([io = c.get()] { io->run(); });
  started_ = true;
  game_->start();
  for (auto& h : https_) h->start();
  leaseTimer_ = std::make_unique<asio::steady_timer>(*contexts.front());
  renewLease();
  std::string more;
  for (const auto& [port, routes] : extraEndpoints_) more += fmt::format(", https port {}", port);
  log_->info("brakora-account listening: game {}:{}, version https://{}:{}{}{}, node {}", options_.listen,
             game_->port(), options_.listen, options_.versionPort, kVersionPath, more, options_.nodeId);
}

// Renews the node's lease a few times per lease period, so a slow database call or two never
// lets it lapse.
void AccountServer::renewLease() {
  // A third of the lease: 30 seconds gives a renewal every 10.
  const auto period = std::chrono::duration<double>(options_.nodeLeaseSeconds / 3);
  leaseTimer_->expires_after(std::chrono::duration_cast<std::chrono::milliseconds>(period));
  leaseTimer_->async_wait([this](const boost::system::error_code& ec) {
    if (ec) return;
    // The database call blocks, so it runs on the pool and keeps this I/O thread free. The timer
    // is set again without waiting for it, so a failed renewal is logged and tried anew next
    // period.
    asio::post(*db_, [this] {
      try {
        storage_->renewNode(options_.nodeId, options_.nodeLeaseSeconds);
      } catch (const std::exception& e) {
        metrics_.databaseError();
        log_->error("node lease not renewed: {}", e.what());
      }
    });
    renewLease();
  });
}

// Returns at once unless start() got as far as launching the threads, so a second call does
// nothing. It must be called from outside the I/O and database threads, since it joins them.
void AccountServer::stop() {
  if (!started_) return;
  started_ = false;
  game_->stop();
  for (auto& h : https_) h->stop();
  // Timers are not thread-safe, so the cancel is posted to the timer's own context; the aborted
  // wait returns early and ends the chain of renewals.
  asio::post(leaseTimer_->get_executor(), [this] { leaseTimer_->cancel(); });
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
  // Stopping a context makes run() return even with handlers still pending, so the joins below do
  // not wait on a connection left open after the three seconds.
  for (auto& c : contexts_) c->stop();
  for (auto& t : threads_) t.join();
  threads_.clear();
  // Waits for database jobs already queued; they use the service and storage, so those are reset
  // only afterwards.
  db_->join();
  metricsPage_.reset();
  // Last, so that writes still queued report to executors that still exist.
  service_.reset();
  presence_.reset();
  storage_.reset();
  log_->info("brakora-account stopped");
}

}  // namespace accountserver
