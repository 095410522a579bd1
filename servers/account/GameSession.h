#pragma once
// One connection of the game socket. It cuts the byte stream into frames, answers each
// heartbeat with one byte and each request with one reply frame, one request at a time, in the
// order they came. Bad input (a frame that does not decrypt, a text that is not a request, an
// unknown reqID, a frame too long) and a silent or slow peer close this connection only, with
// the reason in the log.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <spdlog/logger.h>

#include "protocol/account/FrameCodec.h"
#include "protocol/account/FrameReader.h"
#include "servers/account/AccountMetrics.h"
#include "servers/account/AccountService.h"

namespace accountserver {

struct GameTimeouts {
  std::chrono::milliseconds idle{30000};          ///< nothing from the peer this long: closed
  std::chrono::milliseconds idleExtended{60000};  ///< the same after a "1" heartbeat
  std::chrono::milliseconds io{10000};            ///< a begun frame must arrive, a reply be taken, in this time
};

// What every session of the game socket shares.
struct GameContext {
  const account::FrameCodec* codec = nullptr;
  AccountService* service = nullptr;
  boost::asio::thread_pool* db = nullptr;  ///< where the blocking database calls run
  std::shared_ptr<spdlog::logger> log;
  GameTimeouts timeouts;
  size_t maxFrameBytes = account::FrameReader::kDefaultMaxFrame;
  AccountMetrics* metrics = nullptr;
};

class GameSession : public std::enable_shared_from_this<GameSession> {
 public:
  GameSession(boost::asio::ip::tcp::socket socket, const GameContext& context, int64_t id,
              std::function<void(int64_t)> onEnd);

  void start();
  // From any thread: ends the connection.
  void close(std::string reason);
  int64_t id() const { return state_.id; }

 private:
  using Clock = std::chrono::steady_clock;
  boost::asio::awaitable<void> readLoop();
  boost::asio::awaitable<void> watchdog();
  boost::asio::awaitable<bool> handle(account::Frame& frame, std::string& reason, bool& badInput);
  boost::asio::awaitable<void> send(std::string bytes);
  Clock::time_point deadline(Clock::time_point now, const char*& why) const;

  boost::asio::ip::tcp::socket socket_;
  boost::asio::steady_timer timer_;
  const GameContext& context_;
  std::function<void(int64_t)> onEnd_;
  account::FrameReader reader_;
  SessionState state_;
  std::string peer_;
  std::string closeReason_;  ///< why the watchdog or the server closed the socket
  Clock::time_point lastActivity_;
  Clock::time_point writeStarted_;
  std::optional<Clock::time_point> frameStarted_;
  bool extended_ = false;  ///< the last heartbeat asked for the longer expiry
  bool busy_ = false;      ///< a request is being answered
  bool writing_ = false;
};

}  // namespace accountserver
