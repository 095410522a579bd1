#pragma once
// The content of an animator: its parameters, its layers of states joined by transitions, and its
// clips. It is data only; an Animator runs it (Animator.h says how, docs/animation.md with its
// timing).
//
// Content (the settings of an Animator component):
//   "parameters": [ { "name": "speed", "type": "int" }, { "name": "jump", "type": "trigger" },
//                   { "name": "idle", "type": "bool", "default": true }, { "name": "f", "type": "float" } ],
//   "clips": [ ...AnimationClip descriptions... ],
//   "layers": [ { "name": "Base Layer", "defaultState": "idle", "weight": 1,
//                 "states": [ { "name": "idle", "tag": "idle", "clip": "idle", "speed": 1 } ],
//                 "transitions": [
//                   { "from": "idle", "to": "walk", "duration": 0.2,
//                     "conditions": [ { "parameter": "speed", "mode": "Equals", "threshold": 1 } ] },
//                   { "from": "jumpIdle", "to": "idle", "exitTime": 0.95, "duration": 0.1 },
//                   { "from": "Any State", "to": "driving", "conditions": [ { "parameter": "driving", "mode": "If" } ] } ] } ]
// Condition modes: If and IfNot (bools and triggers), Greater and Less (ints and floats), Equals
// and NotEqual (ints). A transition's name is "<layer>.<from> -> <layer>.<to>" unless it gives
// one ("name"); durations are seconds; "exitTime" (normalised time of the source state) makes the
// transition wait for it; "offset" is the normalised time the destination starts at; a transition
// from "Any State" may start from its own destination only with "canTransitionToSelf": true.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/animation/AnimationClip.h"

namespace engine {

// The animator's name hash: CRC-32 (zlib's crc32) of the name's bytes, read as a signed 32-bit
// number. State names, full paths ("Base Layer.idle"), tags, transition names and parameter names
// are all known by it.
int32_t animatorHash(std::string_view name);

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
  std::string name;
  int32_t nameHash = 0;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0;
  int32_t defaultInt = 0;
  bool defaultBool = false;
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
  size_t parameter = 0;  ///< index into the controller's parameters
  ConditionMode mode = ConditionMode::If;
  float threshold = 0;
};

struct AnimatorTransition {
  static constexpr int kAnyState = -1;
  std::string name;
  int32_t nameHash = 0;
  int source = kAnyState;  ///< state index in the layer, or kAnyState
  int destination = 0;     ///< state index in the layer
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 0;   ///< normalised time of the source state
  float duration = 0;   ///< s of blending; 0 switches at once
  float offset = 0;     ///< normalised time the destination starts at
  bool canTransitionToSelf = false;
};

struct AnimatorState {
  std::string name, tag;
  int32_t nameHash = 0, fullPathHash = 0, tagHash = 0;
  int clip = -1;      ///< index into the controller's clips; -1 holds the rest pose for 1 s
  float speed = 1;    ///< multiplies the clip's playing speed
  std::vector<int> transitions;  ///< indices into the layer's transitions, in content order
};

struct AnimatorLayer {
  std::string name;
  float defaultWeight = 1;
  int defaultState = 0;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  std::vector<int> anyStateTransitions;  ///< tried before the current state's own

  int stateIndex(std::string_view name) const;  ///< -1 for none
};

struct AnimatorController {
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayer> layers;
  std::vector<AnimationClip> clips;

  int parameterIndex(std::string_view name) const;  ///< -1 for none
  int clipIndex(std::string_view name) const;       ///< -1 for none
  // The length of a state's clip (1 s for a state without one).
  float stateLength(const AnimatorState& state) const;

  // Reads a description (the keys above); a SceneError names what is wrong.
  static std::shared_ptr<const AnimatorController> fromJson(const nlohmann::json& description);
};

}  // namespace engine
