#include "engine/core/Timers.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/core/Component.h"
#include "engine/core/Device.h"

namespace engine {

TimerId Timers::add(Component* owner, std::function<void()> action, float firstDelay, float period) {
  Timer t{nextId_++, owner, Ref<Component>(owner), std::move(action),
          device_.time().timeExact() + std::max(0.0f, firstDelay), period};
  timers_.push_back(std::move(t));
  return timers_.back().id;
}

void Timers::cancel(TimerId id) {
  for (auto& t : timers_)
    if (t.id == id) t.cancelled = true;
}

void Timers::cancelAll(const Component* owner) {
  for (auto& t : timers_)
    if (t.owner == owner) t.cancelled = true;
}

bool Timers::any(const Component* owner) const {
  return std::any_of(timers_.begin(), timers_.end(),
                     [&](const Timer& t) { return t.owner == owner && !t.cancelled; });
}

void Timers::runDue() {
  const double now = device_.time().timeExact();
  const size_t n = timers_.size();  // timers added by a callback wait for the next frame
  for (size_t i = 0; i < n; ++i) {
    // Catch up one period at a time; each call sees the timer's own schedule.
    int guard = 0;
    while (!timers_[i].cancelled && timers_[i].next <= now && guard++ < 1000) {
      if (!timers_[i].alive) {
        timers_[i].cancelled = true;
        break;
      }
      auto action = timers_[i].action;  // the callback may add timers (and move the vector)
      if (timers_[i].period > 0) timers_[i].next += timers_[i].period;
      else timers_[i].cancelled = true;
      try {
        action();
      } catch (const std::exception& e) {
        device_.log().error("Timer of {} failed: {}", timers_[i].owner ? timers_[i].owner->typeName() : "?", e.what());
      }
    }
  }
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.cancelled; }),
                timers_.end());
}

}  // namespace engine
