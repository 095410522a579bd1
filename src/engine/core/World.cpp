/*
 * Owns the game objects and calls the hooks of their components, phase by phase, through lists of
 * raw pointers. Destruction has two stages: an object or component is first marked, which stops
 * its phase calls, routines and timers, and processDestroyQueue() later runs its last hooks,
 * removes it from the lists and frees it. Since the memory outlives the mark, a hook may destroy
 * anything, itself included, while a list is being walked. An exception derived from
 * std::exception that leaves a hook is logged and does not stop the other components.
 */
#include "engine/core/World.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/core/Device.h"
#include "engine/core/Timers.h"

namespace engine {

World::World(Device& device) : device_(device) {}

// Persistent objects go too. Their last hooks run here, while the lists and the device reference
// can still be used.
World::~World() { clear(false); }

GameObject* World::createObject(std::string name, GameObject* parent) {
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject* go = objects_.back().get();
  if (parent) {
    go->parent_ = parent;
    parent->children_.push_back(go);
    // A child made under an inactive parent starts out inactive.
    go->activeInHierarchy_ = parent->activeInHierarchy_;
  } else {
    roots_.push_back(go);
  }
  return go;
}

// The phases are read once, here. A component with several phases is entered in several lists, and
// processDestroyQueue() must clear it from each.
void World::registerComponent(Component* c) {
  all_.push_back(c);
  if (c->phases_ & kPhaseUpdate) update_.push_back(c);
  if (c->phases_ & kPhaseFixedUpdate) fixed_.push_back(c);
  if (c->phases_ & kPhaseLateUpdate) late_.push_back(c);
  if (c->phases_ & kPhaseGui) gui_.push_back(c);
}

template <class F>
void World::guarded(Component* c, const char* hook, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    device_.log().error("{}.{} on {} failed: {}", c->typeName(), hook, c->gameObject().name(), e.what());
  }
}

void World::activateComponent(Component* c) {
  if (!c->awoken_) {
    // Set before the call, so an activation triggered from inside awake() cannot run it a second
    // time.
    c->awoken_ = true;
    guarded(c, "awake", [&] { c->awake(); });
    // awake() may have destroyed the component or deactivated its object; then neither onEnable
    // nor start may follow.
    if (c->destroyed() || !c->gameObject_->activeInHierarchy()) return;
  }
  if (c->enabled_ && !c->enabledCalled_) {
    c->enabledCalled_ = true;
    guarded(c, "onEnable", [&] { c->onEnable(); });
  }
  // A component switched off and on before its start is queued twice; runStarts() skips the second
  // entry because started_ is set by then.
  if (c->enabled_ && !c->started_) pendingStart_.push_back(c);
}

void World::deactivateComponent(Component* c) {
  if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    guarded(c, "onDisable", [&] { c->onDisable(); });
  }
}

void World::runStarts() {
  // Starts may add components whose start then runs in the same pass.
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    // Things may have changed since queueing. A component skipped for being disabled or inactive
    // loses its place when the list is cleared, and activateComponent() queues it again later.
    if (c->started_ || c->destroyed() || !c->enabled_ || !c->gameObject_->activeInHierarchy()) continue;
    // Set before the call, so a start that throws is not repeated and the component still takes
    // part in the phases.
    c->started_ = true;
    guarded(c, "start", [&] { c->start(); });
  }
  pendingStart_.clear();
}

void World::runPhase(std::vector<Component*>& list, void (Component::*hook)(), const char* name) {
  const size_t n = list.size();  // components added during the phase wait for their start
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    // Checked at each turn, so a component destroyed or disabled by an earlier one in this phase
    // is not called.
    if (!c->started_ || c->destroyed() || !c->enabled_ || !c->gameObject_->activeInHierarchy_) continue;
    try {
      (c->*hook)();
    } catch (const std::exception& e) {
      device_.log().error("{}.{} on {} failed: {}", c->typeName(), name, c->gameObject().name(), e.what());
    }
  }
}

void World::runFixedUpdate() { runPhase(fixed_, &Component::fixedUpdate, "fixedUpdate"); }
void World::runUpdate() { runPhase(update_, &Component::update, "update"); }
void World::runLateUpdate() { runPhase(late_, &Component::lateUpdate, "lateUpdate"); }
void World::runGui() { runPhase(gui_, &Component::onGUI, "onGUI"); }

void World::broadcastPause(bool paused) {
  // Walks a copy, because a hook that adds components makes all_ grow and would invalidate the
  // iteration.
  std::vector<Component*> list = all_;
  for (Component* c : list) {
    if (c->destroyed() || !c->isActiveAndEnabled()) continue;
    guarded(c, "onApplicationPause", [&] { c->onApplicationPause(paused); });
  }
}

void World::broadcastQuit() {
  std::vector<Component*> list = all_;
  for (Component* c : list) {
    if (c->destroyed() || !c->isActiveAndEnabled()) continue;
    guarded(c, "onApplicationQuit", [&] { c->onApplicationQuit(); });
  }
}

void World::markTree(GameObject* object) {
  object->markDestroyed();
  for (auto& c : object->components_) {
    // A component destroyed earlier on its own already had its routines and timers stopped.
    if (c->destroyed()) continue;
    c->markDestroyed();
    device_.routines().stopAll(c.get());
    device_.timers().cancelAll(c.get());
  }
  for (GameObject* child : object->children_) markTree(child);
}

void World::destroy(GameObject* object, float delaySeconds) {
  if (!object || object->destroyed()) return;
  if (delaySeconds > 0) {
    // The object stays fully alive until it is due: at time 10 with a delay of 2.5 it is marked by
    // the first queue run at 12.5 or later. The Ref lets that run notice an object that has gone
    // in the meantime.
    delayed_.push_back({Ref<GameObject>(object), device_.time().timeExact() + delaySeconds});
    return;
  }
  markTree(object);
  // Only the top of the tree is queued; finalising walks down to the children.
  destroyObjects_.push_back(object);
}

void World::destroy(Component* component) {
  if (!component || component->destroyed()) return;
  component->markDestroyed();
  device_.routines().stopAll(component);
  device_.timers().cancelAll(component);
  destroyComponents_.push_back(component);
}

void World::destroyImmediate(GameObject* object) {
  if (!object) return;
  if (!object->destroyed()) markTree(object);
  // Finalise now; the memory is freed at the end of the frame, so the phase lists that may be
  // walking right now never see a freed component.
  std::vector<GameObject*> one{object};
  // Queued for freeing only: when the queue finalises it again, the cleared flags keep its hooks
  // from running twice.
  destroyObjects_.push_back(object);
  std::function<void(GameObject*)> finalize = [&](GameObject* g) {
    for (auto& c : g->components_) finalizeComponent(c.get());
    for (GameObject* ch : g->children_) finalize(ch);
  };
  finalize(object);
  detachFromParent(object);
}

void World::finalizeComponent(Component* c) {
  if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    guarded(c, "onDisable", [&] { c->onDisable(); });
  }
  // A component that was never awoken gets no onDestroy.
  if (c->awoken_) {
    c->awoken_ = false;  // onDestroy runs once
    guarded(c, "onDestroy", [&] { c->onDestroy(); });
  }
}

void World::detachFromParent(GameObject* object) {
  auto& list = object->parent_ ? object->parent_->children_ : roots_;
  // Removing an object that is no longer in the list does nothing, so detaching twice is harmless.
  list.erase(std::remove(list.begin(), list.end(), object), list.end());
}

void World::processDestroyQueue() {
  // Delayed destructions that are due.
  const double now = device_.time().timeExact();
  // destroy() without a delay adds to destroyObjects_ and not to delayed_, so this loop's list
  // does not change under it.
  for (auto& d : delayed_)
    if (d.at <= now)
      if (GameObject* g = d.object.get()) destroy(g);
  delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                [&](const Delayed& d) { return d.at <= now || !d.object; }),
                 delayed_.end());

  // onDisable and onDestroy may destroy more: finalise until nothing is left, then free.
  std::vector<GameObject*> objects;
  std::vector<Component*> comps;
  // These counts carry over between rounds: if two objects are finalised and an onDestroy destroys
  // a third, the next round starts at index 2.
  size_t doneObjects = 0, doneComps = 0;
  std::function<void(GameObject*)> finalize = [&](GameObject* g) {
    for (size_t i = 0; i < g->components_.size(); ++i) finalizeComponent(g->components_[i].get());
    for (size_t i = 0; i < g->children_.size(); ++i) finalize(g->children_[i]);
  };
  while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
    // Moved out before any hook runs, so whatever the hooks destroy lands in an empty queue and
    // causes another round.
    objects.insert(objects.end(), destroyObjects_.begin(), destroyObjects_.end());
    destroyObjects_.clear();
    comps.insert(comps.end(), destroyComponents_.begin(), destroyComponents_.end());
    destroyComponents_.clear();
    for (; doneComps < comps.size(); ++doneComps) finalizeComponent(comps[doneComps]);
    for (; doneObjects < objects.size(); ++doneObjects) finalize(objects[doneObjects]);
  }
  if (objects.empty() && comps.empty()) return;

  auto dead = [](Component* c) { return c->destroyed(); };
  // The pointers must leave every list before their components are freed below, as the test itself
  // reads the component.
  for (auto* list : {&all_, &update_, &fixed_, &late_, &gui_, &pendingStart_})
    list->erase(std::remove_if(list->begin(), list->end(), dead), list->end());
  for (Component* c : comps) {
    if (c->gameObject_->destroyed()) continue;  // freed with its object below
    auto& owned = c->gameObject_->components_;
    owned.erase(std::remove_if(owned.begin(), owned.end(), [&](const auto& p) { return p.get() == c; }),
                owned.end());
  }
  // All detaching comes before any freeing, because it reads the parent, which may be dying as
  // well.
  for (GameObject* g : objects) detachFromParent(g);
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](const auto& g) { return g->destroyed(); }),
                 objects_.end());
}

void World::clear(bool keepPersistent) {
  std::vector<GameObject*> roots = roots_;
  // Only the flag of the root counts: a persistent child under an ordinary root is destroyed with
  // it.
  for (GameObject* g : roots)
    if (!keepPersistent || !g->persistent_) destroy(g);
  processDestroyQueue();
}

GameObject* World::find(std::string_view name) const {
  for (GameObject* r : roots_) {
    if (!r->activeInHierarchy()) continue;
    GameObject* hit = nullptr;
    r->forEachInTree(false, [&](GameObject& g) {
      if (hit) return false;
      if (g.name() == name && !g.destroyed()) hit = &g;
      return hit == nullptr;
    });
    if (hit) return hit;
  }
  return nullptr;
}

GameObject* World::findWithTag(std::string_view tag) const {
  // Searches in creation order, unlike find(), which goes through the trees root by root.
  for (const auto& g : objects_)
    if (!g->destroyed() && g->activeInHierarchy() && g->tag() == tag) return g.get();
  return nullptr;
}

std::vector<GameObject*> World::findAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (const auto& g : objects_)
    if (!g->destroyed() && g->activeInHierarchy() && g->tag() == tag) out.push_back(g.get());
  return out;
}

size_t World::objectCount() const {
  return std::count_if(objects_.begin(), objects_.end(), [](const auto& g) { return !g->destroyed(); });
}

void destroy(GameObject* object, float delaySeconds) {
  if (object) object->world().destroy(object, delaySeconds);
}

void destroy(Component* component) {
  if (component) component->world().destroy(component);
}

// ---- Component timers ----

TimerId Component::invoke(std::function<void()> action, float delay) {
  // A period of 0 makes the timer fire once.
  return device().timers().add(this, std::move(action), delay, 0);
}

TimerId Component::invokeRepeating(std::function<void()> action, float firstDelay, float period) {
  return device().timers().add(this, std::move(action), firstDelay, period);
}

void Component::cancelInvoke(TimerId id) { device().timers().cancel(id); }
void Component::cancelInvoke() { device().timers().cancelAll(this); }
bool Component::isInvoking() const { return device().timers().any(this); }

}  // namespace engine
