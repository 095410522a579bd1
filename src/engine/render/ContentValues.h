#pragma once
// Reading the values of component settings in content descriptions. A value of the wrong shape
// or an unknown name is an error of the content (SceneError), so a typo does not go unnoticed.
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

class Device;

// [r, g, b] or [r, g, b, a], each 0..1.
Color colorFromJson(const nlohmann::json& value);
// settings[key] as [x, y]; `current` when the key is absent.
Vec2 vec2FromJson(const nlohmann::json& settings, const char* key, Vec2 current);
// The index of settings[key] among `names`; `current` when the key is absent.
int choiceFromJson(const nlohmann::json& settings, const char* key, std::initializer_list<const char*> names,
                   int current);
// A PNG from the content folder; an error when it is missing or cannot be read.
std::shared_ptr<Texture> textureFromContent(const Device& device, const std::string& path);

}  // namespace engine
