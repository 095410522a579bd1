/*
 * Runs a controller's layered state machines and writes the blended result to the transforms below
 * its object. The Animation subsystem calls advance() for each active animator after the update.
 * That call moves every layer's clock, collects the events passed, starts transitions, writes the
 * pose and only then delivers the events. The controller is shared and read-only; parameter
 * values, layer states and bindings belong to the animator and are matched to the controller by
 * index, so a change of controller must go through setController().
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {

bool isTrigger(const AnimatorParameter& p) { return p.type == AnimatorParameterType::Trigger; }

// The clip time (s) of a state's normalised time.
float clipTime(const AnimationClip& clip, float normalized) {
  // State times count in clip lengths. For a 2 s clip, 1.25 gives 0.5 s when it loops and holds at
  // 2 s when it does not.
  if (clip.loop) return (normalized - std::floor(normalized)) * clip.length;
  return std::clamp(normalized, 0.0f, 1.0f) * clip.length;
}

// Loops of one advance whose events are looked at; a frame is at most a third of a second long,
// so only a clip of a millisecond's length could ask for more.
constexpr int kMaxLoopsPerAdvance = 1000;

}  // namespace

Animator::Animator() = default;
Animator::~Animator() = default;

// ---- content ------------------------------------------------------------------------------------

void Animator::configure(const nlohmann::json& s) {
  speed = s.value("speed", speed);
  if (s.contains("layers")) setController(AnimatorController::fromJson(s));
}

// Clearing bound_ makes awake() or the next advance() bind the new clips; until then the old
// bindings remain but are not used for posing.
void Animator::setController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  bound_ = false;
  reset();
}

// Rebuilds the state arrays in the controller's order, because the rest of the class indexes them
// with the controller's parameter and layer numbers. Without a controller they stay empty, so
// layerCount() is 0.
void Animator::reset() {
  values_.clear();
  triggerCounts_.clear();
  layers_.clear();
  if (!controller_) return;
  for (const AnimatorParameter& p : controller_->parameters) {
    ParameterValue v;
    v.f = p.defaultFloat;
    v.i = p.defaultInt;
    v.b = p.defaultBool;
    values_.push_back(v);
    triggerCounts_.push_back(0);
  }
  for (size_t i = 0; i < controller_->layers.size(); ++i) {
    LayerState s;
    s.current = controller_->layers[i].defaultState;
    // The base layer counts in full whatever weight the content gives it.
    s.weight = i == 0 ? 1.0f : controller_->layers[i].defaultWeight;
    layers_.push_back(s);
  }
}

void Animator::awake() {
  if (controller_ && !bound_) rebind();
}

void Animator::onEnable() {
  Animation::of(device()).add(this);
  registered_ = true;
}

void Animator::onDisable() {
  if (registered_) Animation::of(device()).remove(this);
  registered_ = false;
}

// Resolves curve paths to objects once, so that posing needs no search by name. The rest pose is
// whatever the transforms hold at this moment, so binding again after a pose was written takes
// that pose as the new rest.
void Animator::rebind() {
  bindings_.clear();
  curveBindings_.clear();
  layerBindings_.clear();
  bound_ = true;
  if (!controller_) return;
  auto bindingOf = [this](GameObject* object, ClipProperty property) {
    // One binding per object and property: clips that move the same thing share its index, which
    // lets states and layers blend over it.
    for (size_t i = 0; i < bindings_.size(); ++i)
      if (bindings_[i].object.get() == object && bindings_[i].property == property) return static_cast<int>(i);
    Binding b;
    b.object = object;
    b.property = property;
    const Transform& t = object->transform();
    // For a rotation binding this vector is filled but never reaches the object; only restRotation
    // matters there.
    b.restVector = property == ClipProperty::Position ? t.localPosition() : t.localScale();
    b.restRotation = t.localRotation();
    bindings_.push_back(b);
    return static_cast<int>(bindings_.size() - 1);
  };
  for (const AnimationClip& clip : controller_->clips) {
    std::vector<int> curves;
    for (const ClipCurve& curve : clip.curves) {
      GameObject* object = gameObject().find(curve.path);
      if (!object) {
        warnOnce("path:" + curve.path,
                 fmt::format("animator on '{}': clip '{}' moves '{}', which is not below it", gameObject().name(),
                             clip.name, curve.path));
        // The placeholder keeps this list parallel to the clip's curves; writePose() skips
        // negative entries.
        curves.push_back(-1);
        continue;
      }
      curves.push_back(bindingOf(object, curve.property));
    }
    curveBindings_.push_back(std::move(curves));
  }
  // Collects what any state of the layer can move, each binding once. A layer then touches only
  // these bindings and leaves the others to the layers below.
  for (const AnimatorLayer& layer : controller_->layers) {
    std::vector<int> moved;
    for (const AnimatorState& state : layer.states) {
      if (state.clip < 0) continue;
      for (int b : curveBindings_[static_cast<size_t>(state.clip)])
        if (b >= 0 && std::find(moved.begin(), moved.end(), b) == moved.end()) moved.push_back(b);
    }
    layerBindings_.push_back(std::move(moved));
  }
}

void Animator::warnOnce(const std::string& key, const std::string& message) const {
  // The keys are kept through reset() and rebind(), so each message appears once per animator even
  // if the cause recurs every frame.
  if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
  warned_.push_back(key);
  log().warn("{}", message);
}

// ---- parameters -----------------------------------------------------------------------------------

int Animator::parameterSlot(std::string_view name, AnimatorParameterType type, bool triggerToo) const {
  if (!controller_) return -1;
  const int index = controller_->parameterIndex(name);
  if (index < 0) {
    warnOnce(std::string("param:") + std::string(name),
             fmt::format("animator on '{}' has no parameter '{}'", gameObject().name(), name));
    return -1;
  }
  // A type mismatch counts as not found, so setters do nothing and getters return zero or false.
  // With triggerToo, which getBool() passes, a trigger may be read as a bool.
  const AnimatorParameter& p = controller_->parameters[static_cast<size_t>(index)];
  if (p.type != type && !(triggerToo && isTrigger(p))) {
    warnOnce(std::string("type:") + std::string(name),
             fmt::format("animator on '{}': parameter '{}' is of another type", gameObject().name(), name));
    return -1;
  }
  return index;
}

void Animator::setFloat(std::string_view name, float value) {
  if (int i = parameterSlot(name, AnimatorParameterType::Float); i >= 0) values_[static_cast<size_t>(i)].f = value;
}
void Animator::setInteger(std::string_view name, int32_t value) {
  if (int i = parameterSlot(name, AnimatorParameterType::Int); i >= 0) values_[static_cast<size_t>(i)].i = value;
}
void Animator::setBool(std::string_view name, bool value) {
  if (int i = parameterSlot(name, AnimatorParameterType::Bool); i >= 0) values_[static_cast<size_t>(i)].b = value;
}
void Animator::setTrigger(std::string_view name) {
  if (int i = parameterSlot(name, AnimatorParameterType::Trigger); i >= 0) {
    values_[static_cast<size_t>(i)].b = true;
    // Counts every call, even when the trigger is already set and its value does not change. The
    // value stays set until a transition uses it or resetTrigger() clears it.
    ++triggerCounts_[static_cast<size_t>(i)];
  }
}
void Animator::resetTrigger(std::string_view name) {
  if (int i = parameterSlot(name, AnimatorParameterType::Trigger); i >= 0) values_[static_cast<size_t>(i)].b = false;
}
float Animator::getFloat(std::string_view name) const {
  const int i = parameterSlot(name, AnimatorParameterType::Float);
  return i >= 0 ? values_[static_cast<size_t>(i)].f : 0.0f;
}
int32_t Animator::getInteger(std::string_view name) const {
  const int i = parameterSlot(name, AnimatorParameterType::Int);
  return i >= 0 ? values_[static_cast<size_t>(i)].i : 0;
}
bool Animator::getBool(std::string_view name) const {
  const int i = parameterSlot(name, AnimatorParameterType::Bool, true);
  return i >= 0 && values_[static_cast<size_t>(i)].b;
}
bool Animator::hasParameter(std::string_view name) const { return controller_ && controller_->parameterIndex(name) >= 0; }

void Animator::setParameterValue(size_t index, const ParameterValue& value) {
  // at() throws for a bad index, and also when there is no controller, since values_ is then
  // empty; the controller is not touched before that check.
  ParameterValue& v = values_.at(index);
  // Compared before the assignment, because only a change from unset to set counts as a new
  // trigger here.
  if (isTrigger(controller_->parameters[index]) && value.b && !v.b) ++triggerCounts_[index];
  v = value;
}

// ---- layers and queries ----------------------------------------------------------------------------

int Animator::layerCount() const { return static_cast<int>(layers_.size()); }

float Animator::getLayerWeight(int layer) const {
  return layer >= 0 && layer < layerCount() ? layers_[static_cast<size_t>(layer)].weight : 0.0f;
}

void Animator::setLayerWeight(int layer, float weight) {
  // Layer 0 is left out because the base layer keeps its full weight; other weights are held
  // within 0 to 1.
  if (layer > 0 && layer < layerCount()) layers_[static_cast<size_t>(layer)].weight = clamp01(weight);
}

AnimatorStateInfo Animator::stateInfo(size_t layer, int state, float time) const {
  AnimatorStateInfo info;
  if (!controller_ || state < 0) return info;
  const AnimatorState& s = controller_->layers[layer].states[static_cast<size_t>(state)];
  info.nameHash = s.nameHash;
  info.fullPathHash = s.fullPathHash;
  info.tagHash = s.tagHash;
  info.normalizedTime = time;
  info.length = controller_->stateLength(s);
  info.speed = s.speed;
  info.loop = s.clip >= 0 && controller_->clips[static_cast<size_t>(s.clip)].loop;
  return info;
}

AnimatorStateInfo Animator::getCurrentAnimatorStateInfo(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  const LayerState& s = layers_[static_cast<size_t>(layer)];
  return stateInfo(static_cast<size_t>(layer), s.current, s.time);
}

AnimatorStateInfo Animator::getNextAnimatorStateInfo(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  const LayerState& s = layers_[static_cast<size_t>(layer)];
  return s.transition >= 0 ? stateInfo(static_cast<size_t>(layer), s.next, s.nextTime) : AnimatorStateInfo{};
}

bool Animator::isInTransition(int layer) const {
  return layer >= 0 && layer < layerCount() && layers_[static_cast<size_t>(layer)].transition >= 0;
}

AnimatorTransitionInfo Animator::getAnimatorTransitionInfo(int layer) const {
  AnimatorTransitionInfo info;
  if (!isInTransition(layer)) return info;
  const LayerState& s = layers_[static_cast<size_t>(layer)];
  const AnimatorTransition& t = controller_->layers[static_cast<size_t>(layer)].transitions[static_cast<size_t>(s.transition)];
  info.nameHash = t.nameHash;
  info.duration = t.duration;
  // A transition of 0.4 s that has run for 0.1 s reports 0.25.
  info.normalizedTime = t.duration > 0 ? s.transitionElapsed / t.duration : 1.0f;
  info.anyState = t.source == AnimatorTransition::kAnyState;
  return info;
}

void Animator::play(std::string_view stateName, int layer, float normalizedTime) {
  if (!controller_ || layer < 0 || layer >= layerCount()) return;
  const int state = controller_->layers[static_cast<size_t>(layer)].stateIndex(stateName);
  if (state < 0) {
    warnOnce(std::string("play:") + std::string(stateName),
             fmt::format("animator on '{}' has no state '{}' to play", gameObject().name(), stateName));
    return;
  }
  LayerState& s = layers_[static_cast<size_t>(layer)];
  // The jump drops a running transition and fires no events for the time skipped. The pose follows
  // at the next advance().
  s.current = state;
  s.time = normalizedTime;
  s.transition = -1;
  s.next = -1;
  s.transitionElapsed = 0;
}

// ---- the state machine ------------------------------------------------------------------------------

bool Animator::conditionsHold(const AnimatorTransition& t) const {
  // All conditions must hold. A transition without any passes, so its exit time alone decides.
  for (const AnimatorCondition& c : t.conditions) {
    const ParameterValue& v = values_[c.parameter];
    const bool isFloat = controller_->parameters[c.parameter].type == AnimatorParameterType::Float;
    const float value = isFloat ? v.f : static_cast<float>(v.i);
    bool holds = false;
    switch (c.mode) {
      case ConditionMode::If: holds = v.b; break;
      case ConditionMode::IfNot: holds = !v.b; break;
      case ConditionMode::Greater: holds = value > c.threshold; break;
      case ConditionMode::Less: holds = value < c.threshold; break;
      // Equality compares whole numbers, with the threshold rounded to the nearest: 2.6 matches
      // the value 3.
      case ConditionMode::Equals: holds = v.i == static_cast<int32_t>(std::lround(c.threshold)); break;
      case ConditionMode::NotEqual: holds = v.i != static_cast<int32_t>(std::lround(c.threshold)); break;
    }
    if (!holds) return false;
  }
  return true;
}

bool Animator::exitTimeReached(const AnimatorTransition& t, const AnimatorState& source, float before, float now) const {
  if (!t.hasExitTime) return true;
  // With an exit time of 0.75, going from 1.7 to 1.8 passes because the floor rises from 0 to 1,
  // while 1.8 to 1.9 does not. If the conditions fail in the passing frame, the next chance comes
  // one loop later.
  const bool loops = source.clip >= 0 && controller_->clips[static_cast<size_t>(source.clip)].loop;
  // A looping state offers an exit time below 1 once per loop, in the frame that passes it.
  if (loops && t.exitTime < 1) return std::floor(now - t.exitTime) > std::floor(before - t.exitTime);
  // For other states the exit time stays reached, so a condition that comes true later can still
  // start the transition.
  return now >= t.exitTime;
}

void Animator::startTransition(size_t layer, int transition) {
  const AnimatorLayer& l = controller_->layers[layer];
  const AnimatorTransition& t = l.transitions[static_cast<size_t>(transition)];
  // Using up the triggers here lets one setTrigger() start one transition; otherwise the same
  // trigger could start another in a later frame.
  for (const AnimatorCondition& c : t.conditions)
    if (isTrigger(controller_->parameters[c.parameter])) values_[c.parameter].b = false;
  LayerState& s = layers_[layer];
  // Without a duration the layer switches at once and never enters the transition state. The
  // offset is the destination's starting time, in clip lengths.
  if (t.duration <= 0) {
    s.current = t.destination;
    s.time = t.offset;
    return;
  }
  s.transition = transition;
  s.next = t.destination;
  s.nextTime = t.offset;
  s.transitionElapsed = 0;
}

void Animator::fireEvents(const AnimatorState& state, float before, float now) {
  // Time that stands still or runs backwards fires nothing.
  if (state.clip < 0 || now <= before) return;
  const AnimationClip& clip = controller_->clips[static_cast<size_t>(state.clip)];
  if (clip.events.empty()) return;
  // Events at normalised moments e (+ k for each loop) with before <= moment < now.
  const int firstLoop = clip.loop ? static_cast<int>(std::floor(before)) : 0;
  const int lastLoop = clip.loop ? std::min(static_cast<int>(std::floor(now)), firstLoop + kMaxLoopsPerAdvance) : 0;
  for (int k = firstLoop; k <= lastLoop; ++k)
    for (const ClipEvent& e : clip.events) {
      const float moment = static_cast<float>(k) + e.time / clip.length;
      // The half-open range makes an event on a frame's boundary fire in the later frame only. In
      // a looping 1 s clip, an event at 0.25 s has the moment 1.25 in the second loop and fires
      // when time goes from 1.2 to 1.3.
      if (moment >= before && moment < now) pending_.push_back({&e, &clip});
    }
}

void Animator::advanceLayer(size_t layer, float seconds) {
  const AnimatorLayer& l = controller_->layers[layer];
  LayerState& s = layers_[layer];
  const AnimatorState* current = &l.states[static_cast<size_t>(s.current)];
  float before = s.time;
  // Converts seconds to clip lengths: 0.1 s at speed 2 in a state 0.5 s long adds 0.4. The time is
  // not wrapped, so its whole part counts the loops.
  s.time += seconds * current->speed / controller_->stateLength(*current);
  fireEvents(*current, before, s.time);
  // During a transition both states advance and fire events, the old one first.
  if (s.transition >= 0) {
    const AnimatorState& next = l.states[static_cast<size_t>(s.next)];
    const float nextBefore = s.nextTime;
    s.nextTime += seconds * next.speed / controller_->stateLength(next);
    fireEvents(next, nextBefore, s.nextTime);
    s.transitionElapsed += seconds;
    // A running transition cannot be interrupted: no other one is considered until its duration
    // has passed.
    if (s.transitionElapsed < l.transitions[static_cast<size_t>(s.transition)].duration) return;
    s.current = s.next;
    s.time = s.nextTime;
    s.transition = -1;
    s.next = -1;
    s.transitionElapsed = 0;
    // The arrived state's own time span replaces the old one, so that the exit times below are
    // tested against the right clock in this same frame.
    current = &next;
    before = nextBefore;
  }
  // Transitions from any state are tried before the current state's own. In each list the first
  // that qualifies wins, and a layer starts at most one per advance.
  for (int index : l.anyStateTransitions) {
    const AnimatorTransition& t = l.transitions[static_cast<size_t>(index)];
    // Without this a condition that stays true would restart the state it has already reached.
    if (t.destination == s.current && !t.canTransitionToSelf) continue;
    if (exitTimeReached(t, *current, before, s.time) && conditionsHold(t)) return startTransition(layer, index);
  }
  for (int index : current->transitions) {
    const AnimatorTransition& t = l.transitions[static_cast<size_t>(index)];
    if (exitTimeReached(t, *current, before, s.time) && conditionsHold(t)) return startTransition(layer, index);
  }
}

void Animator::advance(float seconds) {
  if (!controller_) return;
  if (!bound_) rebind();
  const float step = seconds * speed;
  pending_.clear();
  // A paused or reversed animator does not move its states, but its pose is still written below.
  if (step > 0)
    for (size_t i = 0; i < layers_.size(); ++i) advanceLayer(i, step);
  writePose();
  if (pending_.empty()) return;
  // Delivered once the state machine and the pose are done, so that a handler sees them settled.
  const std::vector<PendingEvent> events = std::move(pending_);
  // The loop walks its own list, so a handler that calls advance() can refill pending_ without
  // disturbing it.
  pending_.clear();
  // The handlers may change the animator (even its controller): keep the clips alive meanwhile.
  const std::shared_ptr<const AnimatorController> keep = controller_;
  for (const PendingEvent& e : events) {
    // A handler may destroy the animator or its object; the remaining events are then dropped.
    if (destroyed() || gameObject().destroyed()) break;
    deliver(*e.event, *e.clip);
  }
}

void Animator::deliver(const ClipEvent& event, const AnimationClip& clip) {
  const AnimationEvent e{event, clip, *this};
  bool taken = false;
  for (const auto& c : gameObject().components()) {
    if (c->destroyed() || !c->enabled()) continue;
    // The receiver is called before taken is consulted, so every enabled receiver gets the event
    // even after another has accepted it.
    if (auto* receiver = dynamic_cast<AnimationEventReceiver*>(c.get())) taken = receiver->onAnimationEvent(e) || taken;
  }
  if (!taken)
    warnOnce("event:" + event.functionName, fmt::format("animation event '{}' of clip '{}' on '{}' has no receiver",
                                                        event.functionName, clip.name, gameObject().name()));
}

// ---- the pose ---------------------------------------------------------------------------------------------

void Animator::writePose() {
  // Builds the whole pose in scratch arrays, layer over layer, and touches the transforms only at
  // the end. Each call starts from the rest pose, so a property that no active layer moves returns
  // to rest.
  if (bindings_.empty()) return;
  const size_t n = bindings_.size();
  poseVector_.resize(n);
  poseRotation_.resize(n);
  // Two halves of n entries: the current state's samples at b and the next state's at n + b.
  layerVector_.resize(2 * n);
  layerRotation_.resize(2 * n);
  for (size_t b = 0; b < n; ++b) {
    poseVector_[b] = bindings_[b].restVector;
    poseRotation_[b] = bindings_[b].restRotation;
  }
  // Samples a state's clip into slot `side` (0 or 1) of the layer scratch: rest where it has no curve.
  auto sample = [&](size_t layer, int stateIndex, float time, size_t side) {
    // Resetting first clears what another layer left in the scratch, and makes a state without a
    // curve for a binding pull it back to rest.
    for (int b : layerBindings_[layer]) {
      layerVector_[side * n + static_cast<size_t>(b)] = bindings_[static_cast<size_t>(b)].restVector;
      layerRotation_[side * n + static_cast<size_t>(b)] = bindings_[static_cast<size_t>(b)].restRotation;
    }
    const AnimatorState& state = controller_->layers[layer].states[static_cast<size_t>(stateIndex)];
    if (state.clip < 0) return;
    const AnimationClip& clip = controller_->clips[static_cast<size_t>(state.clip)];
    const float t = clipTime(clip, time);
    const std::vector<int>& targets = curveBindings_[static_cast<size_t>(state.clip)];
    for (size_t c = 0; c < clip.curves.size(); ++c) {
      const int b = targets[c];
      if (b < 0) continue;
      const Vec3 v = clip.curves[c].evaluate(t);
      if (clip.curves[c].property == ClipProperty::Rotation) layerRotation_[side * n + static_cast<size_t>(b)] = fromEuler(v);
      else layerVector_[side * n + static_cast<size_t>(b)] = v;
    }
  };
  for (size_t layer = 0; layer < layers_.size(); ++layer) {
    const LayerState& s = layers_[layer];
    const float weight = layer == 0 ? 1.0f : s.weight;
    // A layer without weight is not sampled, though its states still advance and fire events.
    if (weight <= 0 || layerBindings_[layer].empty()) continue;
    sample(layer, s.current, s.time, 0);
    float blend = 0;
    if (s.transition >= 0) {
      sample(layer, s.next, s.nextTime, 1);
      const float duration = controller_->layers[layer].transitions[static_cast<size_t>(s.transition)].duration;
      // After 0.1 s of a 0.4 s transition the blend is 0.25: three quarters old state, one quarter
      // new.
      blend = duration > 0 ? clamp01(s.transitionElapsed / duration) : 1.0f;
    }
    for (int bi : layerBindings_[layer]) {
      const size_t b = static_cast<size_t>(bi);
      Vec3 v = layerVector_[b];
      Quat q = layerRotation_[b];
      if (blend > 0) {
        v = lerp(v, layerVector_[n + b], blend);
        q = slerp(q, layerRotation_[n + b], blend);
      }
      // Mixes the layer over the result of those below it. With 10 from below, 20 here and a
      // weight of 0.25 the result is 12.5; at full weight the layer replaces what was there.
      if (weight < 1) {
        v = lerp(poseVector_[b], v, weight);
        q = slerp(poseRotation_[b], q, weight);
      }
      poseVector_[b] = v;
      poseRotation_[b] = q;
    }
  }
  for (size_t b = 0; b < n; ++b) {
    GameObject* object = bindings_[b].object.get();
    // The object may have been destroyed since it was bound.
    if (!object) continue;
    Transform& t = object->transform();
    switch (bindings_[b].property) {
      case ClipProperty::Position:
        // Setters are called only for a real change. As this runs on every advance, a bound
        // property set by other code is overwritten by the pose.
        if (t.localPosition() != poseVector_[b]) t.setLocalPosition(poseVector_[b]);
        break;
      case ClipProperty::Scale:
        if (t.localScale() != poseVector_[b]) t.setLocalScale(poseVector_[b]);
        break;
      case ClipProperty::Rotation:
        if (t.localRotation() != poseRotation_[b]) t.setLocalRotation(poseRotation_[b]);
        break;
    }
  }
}

// ---- the subsystem ------------------------------------------------------------------------------------------

Animation& Animation::of(Device& device) {
  // The subsystem is created by the first caller that asks for it.
  if (auto* a = device.subsystem<Animation>()) return *a;
  return device.addSubsystem(std::make_unique<Animation>());
}

void Animation::registerComponentTypes() { ComponentTypes::add<Animator>(); }

void Animation::add(Animator* animator) {
  // Refusing duplicates keeps an animator from advancing twice in a frame.
  if (std::find(animators_.begin(), animators_.end(), animator) == animators_.end()) animators_.push_back(animator);
}

void Animation::remove(Animator* animator) { std::erase(animators_, animator); }

void Animation::afterUpdate(Device& device) {
  const float seconds = device.time().deltaTime();
  // Event handlers may switch animators on or off: walk a copy, and skip those gone meanwhile.
  walk_.assign(animators_.begin(), animators_.end());
  // The copy holds Refs, which come back null for a destroyed animator. One switched on during the
  // walk is not in the copy and first advances in the next frame.
  for (const Ref<Animator>& a : walk_)
    if (Animator* animator = a.get(); animator && animator->isActiveAndEnabled()) animator->advance(seconds);
}

void Animation::shutdown(Device&) {
  animators_.clear();
  walk_.clear();
}

}  // namespace engine
