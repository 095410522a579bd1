#pragma once
// brakora-account put together: the storage, the game socket on its I/O threads, the HTTPS
// endpoints (the version answer, and whatever endpoints are added before start), the threads for
// blocking database calls and the node's lease in the database.
//
// More HTTPS endpoints (the receipt and identity endpoint) come in with addEndpoint: a port and
// handlers by path, served with the same TLS certificate; they reach the database through
// storage() on dbPool() and the cipher through cipher().
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <spdlog/logger.h>

#include "protocol/account/FrameCodec.h"
#include "servers/account/AccountMetrics.h"
#include "servers/account/AccountService.h"
#include "servers/account/GameListener.h"
#include "servers/account/HttpsEndpoint.h"
#include "servers/account/PresenceRegistry.h"
#include "servers/account/ServerOptions.h"
#include "servers/account/Storage.h"
#include "servers/metrics/MetricsServer.h"

namespace accountserver {

class AccountServer {
 public:
  AccountServer(ServerOptions options, std::shared_ptr<spdlog::logger> log);
  ~AccountServer();
  AccountServer(const AccountServer&) = delete;
  AccountServer& operator=(const AccountServer&) = delete;

  // Before start: one more HTTPS port with its handlers by path.
  void addEndpoint(uint16_t port, std::map<std::string, HttpsEndpoint::Handler> routes);

  // Opens the storage, binds every port and starts serving; throws with a clear message when
  // something is missing (keys, certificate, database, a port in use).
  void start();
  // Closes every connection, gives this node's players up and stops the threads.
  void stop();

  Storage& storage() { return *storage_; }
  boost::asio::thread_pool& dbPool() { return *db_; }
  const platform::AesCbc& cipher() const { return codec_->cipher(); }
  uint16_t gamePort() const { return game_ ? game_->port() : 0; }
  size_t connections() const { return game_ ? game_->connections() : 0; }
  const metrics::Registry& metrics() const { return registry_; }

 private:
  void renewLease();

  ServerOptions options_;
  std::shared_ptr<spdlog::logger> log_;
  metrics::Registry registry_;
  AccountMetrics metrics_{registry_};
  std::unique_ptr<metrics::MetricsServer> metricsPage_;
  std::vector<std::pair<uint16_t, std::map<std::string, HttpsEndpoint::Handler>>> extraEndpoints_;
  std::unique_ptr<account::FrameCodec> codec_;
  std::unique_ptr<Storage> storage_;
  std::unique_ptr<PresenceRegistry> presence_;
  std::unique_ptr<AccountService> service_;
  std::unique_ptr<boost::asio::thread_pool> db_;
  std::vector<std::unique_ptr<boost::asio::io_context>> contexts_;
  std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guards_;
  std::vector<std::thread> threads_;
  std::unique_ptr<boost::asio::ssl::context> tls_;
  std::unique_ptr<GameListener> game_;
  std::vector<std::unique_ptr<HttpsEndpoint>> https_;
  std::unique_ptr<boost::asio::steady_timer> leaseTimer_;
  bool started_ = false;
};

}  // namespace accountserver
