#pragma once
// Main-thread timers on scaled time (Component::invoke and invokeRepeating). They fire after the
// per-frame updates; a repeating timer fires once for every period that has passed, so its
// cadence holds however long the frames are.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Component;
class Device;
using TimerId = uint64_t;

class Timers {
 public:
  explicit Timers(Device& device) : device_(device) {}

  TimerId add(Component* owner, std::function<void()> action, float firstDelay, float period);
  void cancel(TimerId id);
  void cancelAll(const Component* owner);
  bool any(const Component* owner) const;
  void runDue();
  void clear() { timers_.clear(); }

 private:
  struct Timer {
    TimerId id;
    Component* owner;
    Ref<Component> alive;
    std::function<void()> action;
    double next;
    float period;  // <= 0: fires once
    bool cancelled = false;
  };
  Device& device_;
  std::vector<Timer> timers_;
  TimerId nextId_ = 1;
};

}  // namespace engine
