#pragma once
// An animation clip: keyframed curves that move child transforms, and events at clip moments.
//
// A curve animates one property of one object below the animator's object, named by its path of
// child names ("Model/LegL"): its local position (m), its local rotation (Euler angles in
// degrees, applied z, x, then y as everywhere in the engine) or its local scale. Keys are
// (time in seconds, value); between two keys the value moves linearly, before the first key it is
// the first key's value and after the last the last key's.
//
// Content:
//   { "name": "walk", "length": 1.0, "loop": true,
//     "curves": [ { "path": "Model/LegL", "property": "rotation",
//                   "keys": [[0, [25, 0, 0]], [0.5, [-25, 0, 0]], [1, [25, 0, 0]]] } ],
//     "events": [ { "time": 0.25, "function": "walkFootStepSound" },
//                 { "time": 0.5, "function": "leftFootTrailRenderer", "int": 1, "float": 0.5,
//                   "string": "text" } ] }
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"

namespace engine {

enum class ClipProperty { Position, Rotation, Scale };

struct ClipKey {
  float time = 0;  ///< s from the clip's start
  Vec3 value{0};   ///< m, degrees or scale factors, by the curve's property
};

struct ClipCurve {
  std::string path;  ///< object below the animator's object
  ClipProperty property = ClipProperty::Position;
  std::vector<ClipKey> keys;  ///< in time order, at least one

  Vec3 evaluate(float time) const;
};

// A moment of a clip at which the animator calls its object's components (AnimationEventReceiver).
struct ClipEvent {
  float time = 0;  ///< s from the clip's start
  std::string functionName;
  std::string stringParameter;
  float floatParameter = 0;
  int intParameter = 0;
};

struct AnimationClip {
  std::string name;
  float length = 1;  ///< s, more than 0
  bool loop = false;
  std::vector<ClipCurve> curves;
  std::vector<ClipEvent> events;  ///< in time order

  // Reads a clip description; a SceneError names what is wrong.
  static AnimationClip fromJson(const nlohmann::json& description);
};

}  // namespace engine
