#pragma once
// The components of one kind (cameras, lights) that have been on an active object, in the order
// they were made (the order a world lists its components in), across the devices of the process:
// devices on other threads add and free theirs at the same time. The renderer asks for these
// several times a frame, and looking through them costs nothing beside a search of every
// component of the world.
#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {

template <class T>
class AwakeList {
 public:
  // From the component's awake (a component wakes once).
  void add(T* c) {
    std::lock_guard lock(mutex_);
    const auto at = std::upper_bound(items_.begin(), items_.end(), c->instanceId(),
                                     [](uint64_t id, const T* t) { return id < t->instanceId(); });
    items_.insert(at, c);
  }
  // From the component's destructor.
  void remove(T* c) {
    std::lock_guard lock(mutex_);
    items_.erase(std::remove(items_.begin(), items_.end(), c), items_.end());
  }
  // The first one of `world` on an active object for which `pick` holds, or null.
  template <class Pick>
  T* first(const World& world, Pick pick) const {
    std::lock_guard lock(mutex_);
    for (T* c : items_)
      if (live(*c, world) && pick(*c)) return c;
    return nullptr;
  }
  // Those of `world` on active objects (enabled or not), as a world's search lists them.
  std::vector<T*> of(const World& world) const {
    std::vector<T*> out;
    std::lock_guard lock(mutex_);
    for (T* c : items_)
      if (live(*c, world)) out.push_back(c);
    return out;
  }

 private:
  static bool live(const T& c, const World& world) {
    return !c.destroyed() && &c.world() == &world && c.gameObject().activeInHierarchy();
  }
  mutable std::mutex mutex_;
  std::vector<T*> items_;
};

// The one list of the process for components of kind T.
template <class T>
AwakeList<T>& awakeList() {
  static AwakeList<T> list;
  return list;
}

}  // namespace engine
