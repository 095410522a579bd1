#pragma once
// The objects of one device and the per-phase lists of the components that run in each phase.
// Destruction is deferred to the end of the frame (onDisable and onDestroy then run, and the
// objects are freed); a destroyed object reads as destroyed and gets no more calls at once.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

class Device;

class World {
 public:
  explicit World(Device& device);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Device& device() const { return device_; }

  // A new active object, a root unless a parent is given (then at the parent's origin).
  GameObject* createObject(std::string name, GameObject* parent = nullptr);

  // Marks an object (with its children and components) or one component for destruction at the
  // end of this frame, or after `delaySeconds` of scaled time.
  void destroy(GameObject* object, float delaySeconds = 0);
  void destroy(Component* component);
  // Runs the destruction now (onDisable, onDestroy) and frees the object.
  void destroyImmediate(GameObject* object);

  const std::vector<GameObject*>& roots() const { return roots_; }
  // The first active object of that name (any depth, roots in creation order, depth first).
  GameObject* find(std::string_view name) const;
  // The component of type T (or implementing T) on the first active object of that name, or null.
  template <class T>
  T* findOn(std::string_view objectName) const {
    GameObject* go = find(objectName);
    return go ? go->getComponent<T>() : nullptr;
  }
  GameObject* findWithTag(std::string_view tag) const;
  std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
  // Every live component of type T on active objects, in creation order.
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const;
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const;

  size_t objectCount() const;

  // Phase dispatch (called by the device's frame).
  void runStarts();
  void runFixedUpdate();
  void runUpdate();
  void runLateUpdate();
  void runGui();
  void broadcastPause(bool paused);
  void broadcastQuit();
  void processDestroyQueue();
  // Destroys everything (or every object that does not survive scene loads).
  void clear(bool keepPersistent = false);

 private:
  friend class GameObject;
  friend class Component;
  void registerComponent(Component* c);
  void activateComponent(Component* c);    // awake if needed, onEnable, queue start
  void deactivateComponent(Component* c);  // onDisable if it had onEnable
  void markTree(GameObject* object);
  void finalizeComponent(Component* c);
  void detachFromParent(GameObject* object);
  template <class F>
  void guarded(Component* c, const char* hook, F&& f);
  void runPhase(std::vector<Component*>& list, void (Component::*hook)(), const char* name);

  Device& device_;
  std::vector<std::unique_ptr<GameObject>> objects_;  // every object, in creation order
  std::vector<GameObject*> roots_;
  std::vector<Component*> all_, update_, fixed_, late_, gui_, pendingStart_;
  struct Delayed {
    Ref<GameObject> object;
    double at;
  };
  std::vector<Delayed> delayed_;
  std::vector<GameObject*> destroyObjects_;
  std::vector<Component*> destroyComponents_;
  bool listsDirty_ = false;
};

template <class T>
std::vector<T*> World::findObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  for (Component* c : all_) {
    if (c->destroyed()) continue;
    if (!includeInactive && !c->gameObject().activeInHierarchy()) continue;
    if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
  }
  return out;
}

template <class T>
T* World::findObjectOfType(bool includeInactive) const {
  for (Component* c : all_) {
    if (c->destroyed()) continue;
    if (!includeInactive && !c->gameObject().activeInHierarchy()) continue;
    if (auto* t = dynamic_cast<T*>(c)) return t;
  }
  return nullptr;
}

// Destroys through the object's own world (the common call in game code).
void destroy(GameObject* object, float delaySeconds = 0);
void destroy(Component* component);

}  // namespace engine
