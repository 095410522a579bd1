/*
 * Runs a callback once, on a thread that runs the io_context, after a delay. The timer object and
 * its pending wait share one State, so the wait's handler has valid memory even if the timer is
 * gone by then.
 */
#include "engine/core/PoolTimer.h"

#include <atomic>
#include <mutex>

namespace engine {

struct PoolTimer::State {
  explicit State(boost::asio::io_context& io) : timer(io) {}
  boost::asio::steady_timer timer;
  std::function<void()> onExpiry;
  std::chrono::milliseconds due{0};
  std::mutex mutex;
  bool disposed = false;
};

PoolTimer::PoolTimer(boost::asio::io_context& io, std::chrono::milliseconds due, std::function<void()> onExpiry)
    : state_(std::make_shared<State>(io)) {
  state_->due = due;
  state_->onExpiry = std::move(onExpiry);
}

PoolTimer::~PoolTimer() { dispose(); }

void PoolTimer::start() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->disposed) return;
  state_->timer.expires_after(state_->due);
  state_->timer.async_wait([state = state_](const boost::system::error_code& ec) {
    if (ec) return;
    std::function<void()> action;
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      // Cancelling can't recall a handler already queued as expired, so the flag is tested again
      // under the lock.
      if (state->disposed) return;
      action = state->onExpiry;
    }
    // Called with the lock released, so the callback may itself call dispose without deadlock.
    if (action) action();
  });
}

void PoolTimer::dispose() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->disposed) return;
  state_->disposed = true;
  state_->timer.cancel();
}

bool PoolTimer::disposed() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->disposed;
}

}  // namespace engine
