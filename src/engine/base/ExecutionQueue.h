#pragma once
// A locked first-in first-out queue of actions. Any thread may enqueue; the main thread runs
// every queued action in order once per frame, holding the lock until the queue is empty, so an
// action queued by a running action on the main thread runs in the same pass.
#include <deque>
#include <functional>
#include <mutex>

namespace engine {

class ExecutionQueue {
 public:
  using Action = std::function<void()>;

  void enqueue(Action action) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    actions_.push_back(std::move(action));
  }

  // Runs everything queued; `onError` sees what an action threw, and the next action still runs.
  template <class OnError>
  size_t runAll(OnError&& onError) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    size_t ran = 0;
    while (!actions_.empty()) {
      Action action = std::move(actions_.front());
      actions_.pop_front();
      ++ran;
      try {
        action();
      } catch (const std::exception& e) {
        onError(e);
      }
    }
    return ran;
  }

  size_t size() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return actions_.size();
  }

  void clear() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    actions_.clear();
  }

 private:
  mutable std::recursive_mutex mutex_;
  std::deque<Action> actions_;
};

}  // namespace engine
