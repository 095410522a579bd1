/*
 * Converts single settings values for the components' configure methods. Counts and names are
 * checked before a result is built, and the error text says what was expected. The readers that
 * take a key hand back the caller's present value when it is absent, which lets settings be
 * partial.
 */
#include "engine/render/ContentValues.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/Device.h"
#include "engine/core/Scene.h"

namespace engine {

Color colorFromJson(const nlohmann::json& v) {
  if (!v.is_array() || v.size() < 3 || v.size() > 4) throw SceneError("a colour is [r, g, b] or [r, g, b, a]");
  Color c;
  c.r = v[0].get<float>();
  c.g = v[1].get<float>();
  c.b = v[2].get<float>();
  c.a = v.size() > 3 ? v[3].get<float>() : 1.0f;
  return c;
}

Vec2 vec2FromJson(const nlohmann::json& settings, const char* key, Vec2 current) {
  if (!settings.contains(key)) return current;
  const auto& v = settings.at(key);
  if (!v.is_array() || v.size() != 2) throw SceneError(fmt::format("\"{}\" is [x, y]", key));
  return {v[0].get<float>(), v[1].get<float>()};
}

// The result is a position, which callers cast to an enum: among "color", "depth", "nothing" the
// value "depth" gives 1. The comparison is case-sensitive.
int choiceFromJson(const nlohmann::json& settings, const char* key, std::initializer_list<const char*> names,
                   int current) {
  if (!settings.contains(key)) return current;
  const std::string value = settings.at(key).get<std::string>();
  int i = 0;
  for (const char* name : names) {
    if (value == name) return i;
    ++i;
  }
  std::string known;
  for (const char* name : names) known += std::string(known.empty() ? "" : ", ") + name;
  throw SceneError(fmt::format("\"{}\": \"{}\" is none of {}", key, value, known));
}

std::shared_ptr<Texture> textureFromContent(const Device& device, const std::string& path) {
  auto file = device.resources().contentFile(path);
  if (!file) throw SceneError(fmt::format("no picture \"{}\" in the content", path));
  std::string error;
  Bitmap bitmap = Bitmap::loadPng(*file, &error);
  if (bitmap.empty()) throw SceneError(error);
  // Each call makes a new texture, so two materials naming the same picture do not share one.
  return std::make_shared<Texture>(std::move(bitmap), path);
}

}  // namespace engine
