/*
 * Accepts game connections on the first I/O context and spreads their sockets over all contexts in
 * turn. acceptLoop asks admit() about each new peer, then creates a GameSession, records it and
 * starts it; the callback given to the session takes it out of the books when it ends. The session
 * map and the per-address counts change together under mutex_. The map holds weak pointers, so it
 * never keeps a session alive. Since that callback and the posted close use this object, it must
 * outlive its sessions.
 */
#include "servers/account/GameListener.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace accountserver {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// contexts must not be empty: the acceptor is built on its first element, which works because
// contexts_ is declared, and so initialised, before acceptor_.
GameListener::GameListener(std::vector<asio::io_context*> contexts, const tcp::endpoint& at, GameContext context,
                           size_t maxConnections, size_t maxPerAddress)
    : contexts_(std::move(contexts)), acceptor_(*contexts_.front()), context_(std::move(context)),
      maxConnections_(maxConnections), maxPerAddress_(maxPerAddress) {
  acceptor_.open(at.protocol());
  acceptor_.set_option(tcp::acceptor::reuse_address(true));
  acceptor_.bind(at);
  acceptor_.listen(asio::socket_base::max_listen_connections);
  // Read back from the socket because an endpoint with port 0 lets the system choose the port.
  port_ = acceptor_.local_endpoint().port();
}

void GameListener::start() { asio::co_spawn(acceptor_.get_executor(), acceptLoop(), asio::detached); }

void GameListener::stop() {
  // The close is posted because acceptLoop uses the acceptor on that executor. stop() therefore
  // returns before accepting has ended.
  asio::post(acceptor_.get_executor(), [this] {
    boost::system::error_code ec;
    acceptor_.close(ec);
  });
  std::vector<std::shared_ptr<GameSession>> live;
  {
    std::lock_guard lock(mutex_);
    // Strong references are gathered under the lock and closed after it is released, so no session
    // is called while the map is held.
    for (auto& [id, weak] : sessions_)
      if (auto s = weak.lock()) live.push_back(std::move(s));
  }
  for (auto& s : live) s->close("server stopping");
}

void GameListener::closePlayerSessions(const std::string& reason) {
  std::vector<std::shared_ptr<GameSession>> playing;
  {
    std::lock_guard lock(mutex_);
    for (auto& [id, weak] : sessions_)
      if (auto s = weak.lock(); s && s->holdsPlayer()) playing.push_back(std::move(s));
  }
  for (auto& s : playing) s->close(reason);
}

size_t GameListener::connections() const {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

bool GameListener::admit(const std::string& address) {
  const auto now = std::chrono::steady_clock::now();
  // Refusals are summed up in the log at most once a second: a flood must not fill the disk.
  auto refuse = [&](const std::string& why) {
    if (now - lastRefusalLog_ > std::chrono::seconds(1)) {
      lastRefusalLog_ = now;
      context_.log->warn("connection from {} refused: {}", address, why);
    }
    return false;
  };
  // Checked before the total, so an address at its own limit is refused without costing another
  // peer its connection.
  if (auto it = perAddress_.find(address); it != perAddress_.end() && it->second >= maxPerAddress_)
    return refuse(std::to_string(it->second) + " connections from that address already");
  if (sessions_.size() < maxConnections_) return true;
  // Full: the connection longest without a request that holds no player makes room. A session
  // already closing still counts until it ends, so more than one may be asked to go.
  std::shared_ptr<GameSession> idlest;
  for (auto& [id, weak] : sessions_)
    if (auto s = weak.lock();
        s && !s->closing() && !s->holdsPlayer() && (!idlest || s->lastRequest() < idlest->lastRequest()))
      idlest = std::move(s);
  if (!idlest) return refuse(std::to_string(sessions_.size()) + " connections open already, each with a player");
  // close() only posts the work, so it cannot re-enter the lock held here. The old session stays
  // in the map until its end callback runs: with a limit of 100 the map may hold 101 for a while.
  idlest->close("closed to make room for a new connection (the longest without a request)");
  return true;
}

asio::awaitable<void> GameListener::acceptLoop() {
  size_t next = 0;
  for (;;) {
    // With three contexts the sockets go to 0, 1, 2, 0 and so on; a failed accept uses up a turn
    // too.
    tcp::socket socket(*contexts_[next++ % contexts_.size()]);
    boost::system::error_code failed;
    co_await acceptor_.async_accept(socket, asio::redirect_error(asio::use_awaitable, failed));
    if (failed) {
      if (failed == asio::error::operation_aborted || !acceptor_.is_open()) co_return;
      // Out of descriptors and the like: say so and try again shortly instead of spinning.
      context_.log->error("accept failed: {}", failed.message());
      asio::steady_timer pause(acceptor_.get_executor(), std::chrono::milliseconds(100));
      co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, failed));
      continue;
    }
    const int64_t id = nextId_++;
    std::shared_ptr<GameSession> session;
    {
      boost::system::error_code ec;
      const auto remote = socket.remote_endpoint(ec);
      const std::string address = ec ? std::string() : remote.address().to_string();
      std::lock_guard lock(mutex_);
      if (!admit(address)) {
        socket.close(ec);
        continue;
      }
      ++perAddress_[address];
      session = std::make_shared<GameSession>(std::move(socket), context_, id, [this, address](int64_t ended) {
        std::lock_guard lock(mutex_);
        sessions_.erase(ended);
        // The entry goes when its count reaches zero, so the map does not grow with every address
        // ever seen.
        if (auto it = perAddress_.find(address); it != perAddress_.end() && --it->second == 0) perAddress_.erase(it);
      });
      sessions_.emplace(id, session);
    }
    // Started only once it is in the map and the lock is released: the end callback takes the same
    // lock, and must find the entry to erase.
    session->start();
  }
}

}  // namespace accountserver
