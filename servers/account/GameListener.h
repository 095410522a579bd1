#pragma once
// The game socket's listener: accepts connections, hands each to one of the I/O threads in turn
// and keeps the list of live sessions (to close them all when the server stops, and to keep to
// the limits). One address holds at most `maxPerAddress` connections; when all `maxConnections`
// are taken, the connection that has gone longest without a request and holds no player in play
// is closed to make room (heartbeats alone keep no place), and only when every connection holds a
// player is the new one refused.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "servers/account/GameSession.h"

namespace accountserver {

class GameListener {
 public:
  // Binds at once (throws boost::system::system_error when the port is taken).
  GameListener(std::vector<boost::asio::io_context*> contexts, const boost::asio::ip::tcp::endpoint& at,
               GameContext context, size_t maxConnections, size_t maxPerAddress);

  void start();
  // Stops accepting and closes every connection; they end on their own threads.
  void stop();
  size_t connections() const;
  // Closes every connection that holds a player in play (the node's lease lapsed).
  void closePlayerSessions(const std::string& reason);
  uint16_t port() const { return port_; }

 private:
  boost::asio::awaitable<void> acceptLoop();
  // Under the lock: whether a connection from `address` may be taken now, closing an idle one to
  // make room when the server is full.
  bool admit(const std::string& address);

  std::vector<boost::asio::io_context*> contexts_;
  boost::asio::ip::tcp::acceptor acceptor_;
  GameContext context_;
  size_t maxConnections_;
  size_t maxPerAddress_;
  std::unordered_map<std::string, size_t> perAddress_;
  std::chrono::steady_clock::time_point lastRefusalLog_{};
  uint16_t port_ = 0;
  std::atomic<int64_t> nextId_{1};
  mutable std::mutex mutex_;
  std::unordered_map<int64_t, std::weak_ptr<GameSession>> sessions_;
};

}  // namespace accountserver
