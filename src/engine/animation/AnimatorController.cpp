/*
 * Turns a JSON description into an immutable controller whose cross-references are plain vector
 * indices rather than names. fromJson reads parameters, then clips, then layers, and within a
 * layer the states before the transitions, because a later stage looks names up in what the
 * earlier ones have stored. The same linear lookups serve to refuse duplicate names during
 * reading. A name that doesn't resolve, or a value that a check here refuses, throws SceneError,
 * so the half-built controller is dropped and never reaches the caller.
 */
#include "engine/animation/AnimatorController.h"

#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include "engine/core/Scene.h"

namespace engine {

// The checksum is cut to 32 bits first, since zlib's uLong can be 64 bits wide, and then
// reinterpreted as signed. Hashes with the top bit set therefore come out negative: "123456789"
// has the CRC 0xCBF43926, which is returned as -873187034.
int32_t animatorHash(std::string_view name) {
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size()));
  return static_cast<int32_t>(static_cast<uint32_t>(crc));
}

// Sees just the states appended so far, which is what readLayer's duplicate check relies on. The
// returned index stays valid as long as states are only appended.
int AnimatorLayer::stateIndex(std::string_view name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

int AnimatorController::parameterIndex(std::string_view name) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

int AnimatorController::clipIndex(std::string_view name) const {
  for (size_t i = 0; i < clips.size(); ++i)
    if (clips[i].name == name) return static_cast<int>(i);
  return -1;
}

// A clip index of 0 or more must come from this same controller, as it is used here without a
// bounds check.
float AnimatorController::stateLength(const AnimatorState& state) const {
  return state.clip >= 0 ? clips[static_cast<size_t>(state.clip)].length : 1.0f;
}

namespace {

constexpr const char* kAnyStateName = "Any State";

// A parameter without a "type" arrives here as an empty string and is refused like an unknown
// type. The name serves the error text alone.
AnimatorParameterType parameterTypeOf(const std::string& type, const std::string& name) {
  if (type == "float") return AnimatorParameterType::Float;
  if (type == "int") return AnimatorParameterType::Int;
  if (type == "bool") return AnimatorParameterType::Bool;
  if (type == "trigger") return AnimatorParameterType::Trigger;
  throw SceneError(fmt::format("parameter '{}': type '{}' is not one of float, int, bool, trigger", name, type));
}

ConditionMode conditionModeOf(const std::string& mode) {
  static const std::pair<const char*, ConditionMode> modes[] = {
      {"If", ConditionMode::If},           {"IfNot", ConditionMode::IfNot},   {"Greater", ConditionMode::Greater},
      {"Less", ConditionMode::Less},       {"Equals", ConditionMode::Equals}, {"NotEqual", ConditionMode::NotEqual}};
  for (const auto& [name, m] : modes)
    if (mode == name) return m;
  throw SceneError(fmt::format("condition mode '{}' is not one of If, IfNot, Greater, Less, Equals, NotEqual", mode));
}

// Whether a condition's mode makes sense for its parameter's type.
bool modeFits(ConditionMode mode, AnimatorParameterType type) {
  switch (mode) {
    case ConditionMode::If:
    case ConditionMode::IfNot:
      return type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
    case ConditionMode::Greater:
    case ConditionMode::Less:
      return type == AnimatorParameterType::Int || type == AnimatorParameterType::Float;
    // Exact comparison is for ints alone, so "Equals" on a float parameter makes readTransition
    // throw.
    case ConditionMode::Equals:
    case ConditionMode::NotEqual:
      return type == AnimatorParameterType::Int;
  }
  return false;
}

// Appends to the controller while reading, so the duplicate check compares a parameter with those
// before it. The order of the list fixes the indices that conditions store.
void readParameters(AnimatorController& c, const nlohmann::json& list) {
  for (const auto& p : list) {
    AnimatorParameter param;
    param.name = p.value("name", std::string());
    if (param.name.empty()) throw SceneError("a parameter needs a name");
    if (c.parameterIndex(param.name) >= 0) throw SceneError(fmt::format("parameter '{}' is declared twice", param.name));
    param.nameHash = animatorHash(param.name);
    param.type = parameterTypeOf(p.value("type", std::string()), param.name);
    // The JSON value is read as the declared type, so the type has to be known first. Bool and
    // trigger defaults must be JSON booleans; a 1 is refused by get<bool>. Without the key the
    // struct's zero or false stays.
    if (p.contains("default")) {
      const auto& d = p.at("default");
      switch (param.type) {
        case AnimatorParameterType::Float: param.defaultFloat = d.get<float>(); break;
        case AnimatorParameterType::Int: param.defaultInt = d.get<int32_t>(); break;
        case AnimatorParameterType::Bool: param.defaultBool = d.get<bool>(); break;
        case AnimatorParameterType::Trigger: param.defaultBool = d.get<bool>(); break;
      }
    }
    c.parameters.push_back(std::move(param));
  }
}

// Needs the controller's parameters and all the layer's states in place, because it resolves names
// to indices at once. It doesn't add the transition to the layer; readLayer does that.
AnimatorTransition readTransition(const AnimatorController& c, const AnimatorLayer& layer, const nlohmann::json& t) {
  AnimatorTransition tr;
  const std::string from = t.value("from", std::string()), to = t.value("to", std::string());
  const std::string where = fmt::format("layer '{}', transition {} -> {}", layer.name, from, to);
  if (from == kAnyStateName) {
    tr.source = AnimatorTransition::kAnyState;
  } else {
    tr.source = layer.stateIndex(from);
    if (tr.source < 0) throw SceneError(fmt::format("{}: no state named '{}'", where, from));
  }
  tr.destination = layer.stateIndex(to);
  if (tr.destination < 0) throw SceneError(fmt::format("{}: no state named '{}'", where, to));
  // The Any State source gets no layer prefix: in "Base Layer" the default names are "Base
  // Layer.idle -> Base Layer.walk" and "Any State -> Base Layer.driving". Changing this format
  // changes the name hashes too.
  const std::string fromPath = tr.source == AnimatorTransition::kAnyState ? kAnyStateName : layer.name + "." + from;
  tr.name = t.value("name", fmt::format("{} -> {}.{}", fromPath, layer.name, to));
  tr.nameHash = animatorHash(tr.name);
  if (t.contains("exitTime")) {
    tr.hasExitTime = true;
    tr.exitTime = t.at("exitTime").get<float>();
    // Written as a negated comparison so that NaN, for which every ordered comparison is false, is
    // refused along with negative numbers. The isfinite test then catches infinity.
    if (!(tr.exitTime >= 0) || !std::isfinite(tr.exitTime)) throw SceneError(where + ": exitTime must be 0 or more");
  }
  tr.duration = t.value("duration", 0.0f);
  if (!(tr.duration >= 0) || !std::isfinite(tr.duration)) throw SceneError(where + ": duration must be 0 s or more");
  tr.offset = t.value("offset", 0.0f);
  tr.canTransitionToSelf = t.value("canTransitionToSelf", false);
  for (const auto& cd : t.value("conditions", nlohmann::json::array())) {
    AnimatorCondition cond;
    const std::string param = cd.value("parameter", std::string());
    const int index = c.parameterIndex(param);
    if (index < 0) throw SceneError(fmt::format("{}: no parameter named '{}'", where, param));
    cond.parameter = static_cast<size_t>(index);
    cond.mode = conditionModeOf(cd.value("mode", std::string("If")));
    if (!modeFits(cond.mode, c.parameters[cond.parameter].type))
      throw SceneError(fmt::format("{}: mode {} does not fit parameter '{}'", where, cd.value("mode", std::string("If")), param));
    cond.threshold = cd.value("threshold", 0.0f);
    tr.conditions.push_back(cond);
  }
  // A transition without exit time and without conditions would leave its state at once, always.
  if (!tr.hasExitTime && tr.conditions.empty())
    throw SceneError(where + ": a transition needs an exit time or at least one condition");
  return tr;
}

// States are read completely before the first transition, so a transition may name a state
// declared anywhere in the layer.
AnimatorLayer readLayer(const AnimatorController& c, const nlohmann::json& l) {
  AnimatorLayer layer;
  layer.name = l.value("name", std::string());
  if (layer.name.empty()) throw SceneError("a layer needs a name");
  layer.defaultWeight = l.value("weight", 1.0f);
  for (const auto& s : l.value("states", nlohmann::json::array())) {
    AnimatorState state;
    state.name = s.value("name", std::string());
    // "Any State" is reserved because readTransition tests "from" against it before looking for a
    // state, so a state of that name could never be a source.
    if (state.name.empty() || state.name == kAnyStateName)
      throw SceneError(fmt::format("layer '{}': a state needs a name (and not '{}')", layer.name, kAnyStateName));
    // Must run before the push_back below, or the state would find itself and count as a
    // duplicate.
    if (layer.stateIndex(state.name) >= 0)
      throw SceneError(fmt::format("layer '{}': state '{}' is declared twice", layer.name, state.name));
    state.tag = s.value("tag", std::string());
    state.nameHash = animatorHash(state.name);
    state.fullPathHash = animatorHash(layer.name + "." + state.name);
    state.tagHash = animatorHash(state.tag);
    state.speed = s.value("speed", 1.0f);
    if (!std::isfinite(state.speed)) throw SceneError(fmt::format("state '{}': its speed is not a number", state.name));
    // Without a "clip" key the index stays -1, which stateLength treats as a length of 1 s.
    if (s.contains("clip")) {
      const std::string clip = s.at("clip").get<std::string>();
      state.clip = c.clipIndex(clip);
      if (state.clip < 0) throw SceneError(fmt::format("state '{}': no clip named '{}'", state.name, clip));
    }
    layer.states.push_back(std::move(state));
  }
  // Has to come before the default state is read: front() is evaluated there even when
  // "defaultState" is given, and it is undefined on an empty vector.
  if (layer.states.empty()) throw SceneError(fmt::format("layer '{}' has no states", layer.name));
  const std::string first = l.value("defaultState", layer.states.front().name);
  layer.defaultState = layer.stateIndex(first);
  if (layer.defaultState < 0) throw SceneError(fmt::format("layer '{}': no default state named '{}'", layer.name, first));
  for (const auto& t : l.value("transitions", nlohmann::json::array())) {
    layer.transitions.push_back(readTransition(c, layer, t));
    const int index = static_cast<int>(layer.transitions.size() - 1);
    const AnimatorTransition& tr = layer.transitions.back();
    // The transition is stored once in the layer, and its index is filed under its source. With
    // idle -> walk, Any State -> driving and idle -> driving in that order, anyStateTransitions
    // holds 1 and idle holds 0 and 2, so both lists keep content order.
    if (tr.source == AnimatorTransition::kAnyState) layer.anyStateTransitions.push_back(index);
    else layer.states[static_cast<size_t>(tr.source)].transitions.push_back(index);
  }
  return layer;
}

}  // namespace

std::shared_ptr<const AnimatorController> AnimatorController::fromJson(const nlohmann::json& d) {
  auto c = std::make_shared<AnimatorController>();
  if (!d.is_object()) throw SceneError("an animator is described by a JSON object");
  readParameters(*c, d.value("parameters", nlohmann::json::array()));
  for (const auto& clip : d.value("clips", nlohmann::json::array())) {
    c->clips.push_back(AnimationClip::fromJson(clip));
    // The clip is already stored, so a unique name finds its own index. A repeated name finds the
    // earlier one: a third clip named like the first gives 0 instead of 2, and reading stops.
    if (c->clipIndex(c->clips.back().name) != static_cast<int>(c->clips.size() - 1))
      throw SceneError(fmt::format("clip '{}' is declared twice", c->clips.back().name));
  }
  for (const auto& l : d.value("layers", nlohmann::json::array())) c->layers.push_back(readLayer(*c, l));
  if (c->layers.empty()) throw SceneError("an animator needs at least one layer");
  return c;
}

}  // namespace engine
