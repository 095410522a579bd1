/*
 * Reads animation clips from JSON and samples their curves. fromJson() checks each part as it
 * reads it and throws a SceneError at the first bad one, so a clip it returns has a positive
 * length, curves with sorted keys and events in time order. evaluate() and the animator's event
 * and time arithmetic build on these rules.
 */
#include "engine/animation/AnimationClip.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/Scene.h"

namespace engine {

Vec3 ClipCurve::evaluate(float time) const {
  if (keys.empty()) return Vec3{0};
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // The first key after `time`; keys are few (a handful per limb), and sorted.
  auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const ClipKey& k) { return t < k.time; });
  const ClipKey& b = *next;
  const ClipKey& a = *(next - 1);
  const float span = b.time - a.time;
  const float f = span > 0 ? (time - a.time) / span : 1.0f;
  return a.value + (b.value - a.value) * f;
}

namespace {

ClipProperty propertyOf(const std::string& name) {
  if (name == "position") return ClipProperty::Position;
  if (name == "rotation") return ClipProperty::Rotation;
  if (name == "scale") return ClipProperty::Scale;
  throw SceneError(fmt::format("curve property '{}' is not one of position, rotation, scale", name));
}

Vec3 vec3Of(const nlohmann::json& v, const std::string& where) {
  if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
    throw SceneError(fmt::format("{}: a key's value is a list of three numbers", where));
  return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

}  // namespace

AnimationClip AnimationClip::fromJson(const nlohmann::json& d) {
  AnimationClip clip;
  if (!d.is_object()) throw SceneError("a clip is a JSON object");
  clip.name = d.value("name", std::string());
  if (clip.name.empty()) throw SceneError("a clip needs a name");
  const std::string where = fmt::format("clip '{}'", clip.name);
  clip.length = d.value("length", 1.0f);
  // The negated test refuses NaN as well as zero and negative lengths; event moments are later
  // divided by this length.
  if (!(clip.length > 0) || !std::isfinite(clip.length)) throw SceneError(where + ": its length must be more than 0 s");
  clip.loop = d.value("loop", false);
  for (const auto& c : d.value("curves", nlohmann::json::array())) {
    ClipCurve curve;
    curve.path = c.value("path", std::string());
    if (curve.path.empty()) throw SceneError(where + ": a curve needs the path of the object it moves");
    curve.property = propertyOf(c.value("property", std::string("position")));
    const std::string cw = fmt::format("{}, curve {}", where, curve.path);
    for (const auto& k : c.value("keys", nlohmann::json::array())) {
      if (!k.is_array() || k.size() != 2 || !k[0].is_number())
        throw SceneError(cw + ": a key is [time, [x, y, z]]");
      const float t = k[0].get<float>();
      // Equal times are accepted and make a jump: of two inner keys at 0.5 s, the curve runs
      // towards the first and continues from the second.
      if (!curve.keys.empty() && t < curve.keys.back().time) throw SceneError(cw + ": keys must be in time order");
      curve.keys.push_back({t, vec3Of(k[1], cw)});
    }
    if (curve.keys.empty()) throw SceneError(cw + ": a curve needs at least one key");
    clip.curves.push_back(std::move(curve));
  }
  for (const auto& e : d.value("events", nlohmann::json::array())) {
    ClipEvent ev;
    ev.time = e.value("time", 0.0f);
    ev.functionName = e.value("function", std::string());
    if (ev.functionName.empty()) throw SceneError(where + ": an event needs the name of its function");
    // Both ends count as inside, so an event at exactly the clip's length is accepted.
    if (ev.time < 0 || ev.time > clip.length)
      throw SceneError(fmt::format("{}: event '{}' at {} s lies outside the clip", where, ev.functionName, ev.time));
    ev.stringParameter = e.value("string", std::string());
    ev.floatParameter = e.value("float", 0.0f);
    ev.intParameter = e.value("int", 0);
    clip.events.push_back(std::move(ev));
  }
  // The stable sort keeps events with the same time in their content order, which is also the
  // order in which the animator queues them.
  std::stable_sort(clip.events.begin(), clip.events.end(),
                   [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
  return clip;
}

}  // namespace engine
