#pragma once
// The animator: runs an AnimatorController on its object. Each frame, after every update of the
// frame and before lateUpdate (the Animation subsystem's pass), every enabled animator on an
// active object advances by the frame's length times its speed:
//   1. each layer's current state (and, during a transition, the state it blends into) plays on;
//      the clip events passed on the way are sent to the components of the animator's object
//      (AnimationEventReceiver), in time order;
//   2. a transition that is under way ends when its duration has passed;
//   3. with no transition under way, the layer tries the "Any State" transitions and then the
//      current state's own, in content order; the first whose conditions all hold (and whose
//      exit time has come) starts, and the triggers it tested are used up. A transition is never
//      interrupted.
//   4. the pose: every property any clip moves is written, from the states' clips blended by the
//      transition's progress, the layers over each other by their weights, and the rest pose (the
//      object's pose when the animator bound it) where a clip has no curve for it.
// docs/animation.md describes the model and its timing.
//
// The queries the game uses (what the state machine has reached at the last advance):
//   getCurrentAnimatorStateInfo(layer): the current state (during a transition still the source)
//     with its name, full path and tag hashes and its normalised time (clip loops as the whole
//     part: 2.25 is a quarter into the third loop; a clip that does not loop keeps counting past 1);
//   getAnimatorTransitionInfo(layer): the transition under way, its name hash and normalised time
//     (seconds since it began over its duration), all zero with none.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/Device.h"

namespace engine {

class Animator;
class Transform;

struct AnimatorStateInfo {
  int32_t nameHash = 0, fullPathHash = 0, tagHash = 0;
  float normalizedTime = 0;
  float length = 0;  ///< s of the state's clip
  float speed = 1;
  bool loop = false;
  bool isName(std::string_view name) const { return nameHash == animatorHash(name); }
  bool isTag(std::string_view tag) const { return tagHash == animatorHash(tag); }
};

struct AnimatorTransitionInfo {
  int32_t nameHash = 0;
  float normalizedTime = 0;
  float duration = 0;  ///< s
  bool anyState = false;
  bool isName(std::string_view name) const { return nameHash == animatorHash(name); }
};

// A clip event as it reaches the components.
struct AnimationEvent {
  const ClipEvent& event;
  const AnimationClip& clip;
  Animator& animator;
  const std::string& functionName() const { return event.functionName; }
};

// Implemented by components that take clip events. Answer true when the event was yours; an
// event that no component of the object takes is logged once per function name.
class AnimationEventReceiver {
 public:
  virtual ~AnimationEventReceiver() = default;
  virtual bool onAnimationEvent(const AnimationEvent& event) = 0;
};

class Animator : public Component {
  ENGINE_COMPONENT(Animator)
 public:
  Animator();
  ~Animator() override;

  float speed = 1;  ///< multiplies the frame length

  void setController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* controller() const { return controller_.get(); }
  bool hasController() const { return controller_ != nullptr; }

  // Parameters by name. Unknown names and names of another type log once and do nothing (read 0
  // or false).
  void setFloat(std::string_view name, float value);
  void setInteger(std::string_view name, int32_t value);
  void setBool(std::string_view name, bool value);
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  float getFloat(std::string_view name) const;
  int32_t getInteger(std::string_view name) const;
  bool getBool(std::string_view name) const;  ///< bools and triggers
  bool hasParameter(std::string_view name) const;

  // Parameters by index into the controller's list (the parameter stream walks them so).
  struct ParameterValue {
    float f = 0;
    int32_t i = 0;
    bool b = false;
  };
  const ParameterValue& parameterValue(size_t index) const { return values_.at(index); }
  void setParameterValue(size_t index, const ParameterValue& value);
  // Times the trigger at `index` was set since the animator began (used up or not).
  uint32_t triggerSetCount(size_t index) const { return triggerCounts_.at(index); }

  int layerCount() const;
  float getLayerWeight(int layer) const;
  void setLayerWeight(int layer, float weight);

  AnimatorStateInfo getCurrentAnimatorStateInfo(int layer) const;
  AnimatorStateInfo getNextAnimatorStateInfo(int layer) const;  ///< during a transition; else zeros
  bool isInTransition(int layer) const;
  AnimatorTransitionInfo getAnimatorTransitionInfo(int layer) const;

  // Switches a layer to a state at once (no blending), at a normalised time; a name that is not
  // a state of the layer logs and does nothing.
  void play(std::string_view stateName, int layer = 0, float normalizedTime = 0);

  // Moves the state machine on by `seconds` (before the animator's speed) and writes the pose.
  // The Animation subsystem calls it once per frame; tests and tools may call it directly.
  void advance(float seconds);
  // Finds the curves' objects again (after the object tree changed) and takes their rest pose.
  void rebind();

  // Settings: the controller's description (AnimatorController.h), and "speed".
  void configure(const nlohmann::json& settings) override;
  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  struct LayerState {
    int current = 0;
    float time = 0;  ///< normalised time of the current state
    int transition = -1;  ///< index into the layer's transitions while one is under way
    int next = -1;
    float nextTime = 0;
    float transitionElapsed = 0;  ///< s
    float weight = 1;
  };
  struct Binding {
    Ref<GameObject> object;
    ClipProperty property;
    Vec3 restVector{0};
    Quat restRotation = identityQuat();
  };

  const AnimatorParameter* parameter(std::string_view name, AnimatorParameterType type, bool triggerToo = false) const;
  int parameterSlot(std::string_view name, AnimatorParameterType type, bool triggerToo = false) const;
  void reset();
  void advanceLayer(size_t layer, float seconds);
  bool conditionsHold(const AnimatorTransition& t) const;
  bool exitTimeReached(const AnimatorTransition& t, const AnimatorState& source, float before, float now) const;
  void startTransition(size_t layer, int transition);
  void fireEvents(const AnimatorState& state, float before, float now);
  void deliver(const ClipEvent& event, const AnimationClip& clip);
  void writePose();
  AnimatorStateInfo stateInfo(size_t layer, int state, float time) const;
  void warnOnce(const std::string& key, const std::string& message) const;

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<ParameterValue> values_;
  std::vector<uint32_t> triggerCounts_;
  std::vector<LayerState> layers_;
  std::vector<Binding> bindings_;
  // Per clip, per curve: the binding it writes (-1: its object is missing).
  std::vector<std::vector<int>> curveBindings_;
  // Per layer: the bindings its clips move.
  std::vector<std::vector<int>> layerBindings_;
  bool bound_ = false;
  bool registered_ = false;
  mutable std::vector<std::string> warned_;
  // Clip events passed in this advance, delivered after it.
  struct PendingEvent {
    const ClipEvent* event;
    const AnimationClip* clip;
  };
  std::vector<PendingEvent> pending_;
  // Scratch of the pose pass.
  std::vector<Vec3> poseVector_, layerVector_;
  std::vector<Quat> poseRotation_, layerRotation_;
};

// Advances every enabled animator of a device once per frame, after the frame's updates.
class Animation : public Subsystem {
 public:
  static Animation& of(Device& device);
  // Registers the component types of this module (Animator) for content.
  static void registerComponentTypes();

  void add(Animator* animator);
  void remove(Animator* animator);
  size_t animatorCount() const { return animators_.size(); }

  void afterUpdate(Device& device) override;
  void shutdown(Device& device) override;

 private:
  std::vector<Animator*> animators_;
  std::vector<Ref<Animator>> walk_;  ///< scratch of the frame's pass
};

}  // namespace engine
