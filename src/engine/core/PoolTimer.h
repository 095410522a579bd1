#pragma once
// A one-shot timer that fires on one of the device's pool threads (not the main thread). Its
// callback must not touch game state: it hands work to an ExecutionQueue. Disposing (or
// destroying) the timer cancels it; a callback already running finishes.
#include <chrono>
#include <functional>
#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

namespace engine {

class PoolTimer {
 public:
  PoolTimer(boost::asio::io_context& io, std::chrono::milliseconds due, std::function<void()> onExpiry);
  ~PoolTimer();
  PoolTimer(const PoolTimer&) = delete;
  PoolTimer& operator=(const PoolTimer&) = delete;

  void start();
  void dispose();
  bool disposed() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace engine
