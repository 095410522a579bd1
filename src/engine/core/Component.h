#pragma once
// Components: the behaviour attached to objects. The device calls a component's hooks in this
// order (see Device::frame for where each sits in a frame):
//
//   awake        once, when it is first on an active object (right after it is added, or when
//                its object is first activated)
//   onEnable     each time it becomes active and enabled
//   start        once, before its first per-step or per-frame call
//   fixedUpdate  every physics step (fixed step with an accumulator)
//   onTrigger*/onCollision*  after the physics of that step
//   update       every frame
//   lateUpdate   every frame, after every update of that frame
//   onGUI        the immediate-mode GUI pass
//   onDisable    each time it stops being active and enabled (also before onDestroy)
//   onDestroy    once, at the end of the frame it was destroyed in
//   onApplicationPause  when the application is paused or resumed
//
// Only the hooks a component overrides are called (the per-frame lists hold just those), so an
// empty hook costs nothing.
#include <functional>
#include <string>
#include <type_traits>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace spdlog {
class logger;
}

namespace engine {

class Collider;
struct Collision;
class Device;
class GameObject;
class Transform;
class World;

enum Phase : unsigned {
  kPhaseUpdate = 1u << 0,
  kPhaseFixedUpdate = 1u << 1,
  kPhaseLateUpdate = 1u << 2,
  kPhaseGui = 1u << 3,
};

using TimerId = uint64_t;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  World& world() const;
  Device& device() const;
  spdlog::logger& log() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  bool started() const { return started_; }

  template <class T>
  T* getComponent() const;

  // Routines owned by this component: stopped when it is destroyed or its object deactivated.
  RoutineHandle startRoutine(Routine routine);
  void stopRoutine(RoutineHandle handle);
  void stopAllRoutines();

  // Timers on scaled time that call back on the main thread after the per-frame updates. A
  // repeating timer catches up: it fires once for every period that has passed.
  TimerId invoke(std::function<void()> action, float delay);
  TimerId invokeRepeating(std::function<void()> action, float firstDelay, float period);
  void cancelInvoke(TimerId id);
  void cancelInvoke();  ///< every timer of this component
  bool isInvoking() const;

  // The type's name as content and logs know it.
  virtual const char* typeName() const { return "Component"; }
  // Reads the component's settings from a content description.
  virtual void configure(const nlohmann::json& settings);

  // Life cycle hooks (public so that subsystems can deliver them; game code does not call them).
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void fixedUpdate() {}
  virtual void lateUpdate() {}
  virtual void onGUI() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onApplicationPause(bool /*paused*/) {}
  virtual void onApplicationQuit() {}
  virtual void onTriggerEnter(Collider& /*other*/) {}
  virtual void onTriggerExit(Collider& /*other*/) {}
  virtual void onTriggerStay(Collider& /*other*/) {}
  virtual void onCollisionEnter(const Collision& /*collision*/) {}
  virtual void onCollisionExit(const Collision& /*collision*/) {}

 private:
  friend class GameObject;
  friend class World;
  GameObject* gameObject_ = nullptr;
  unsigned phases_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // onEnable was called and onDisable not yet
};

// Which per-frame hooks a component type overrides, found at compile time: a hook that T does not
// declare itself (nor a base between it and Component) still names Component's.
template <class T>
constexpr unsigned phasesOf() {
  unsigned p = 0;
  if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) p |= kPhaseUpdate;
  if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>) p |= kPhaseFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>) p |= kPhaseLateUpdate;
  if constexpr (!std::is_same_v<decltype(&T::onGUI), void (Component::*)()>) p |= kPhaseGui;
  return p;
}

// Declares the type name of a component class: ENGINE_COMPONENT(Car_Move)
#define ENGINE_COMPONENT(Name) \
 public:                       \
  static constexpr const char* kTypeName = #Name; \
  const char* typeName() const override { return kTypeName; }

}  // namespace engine
