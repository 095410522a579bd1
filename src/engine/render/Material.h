#pragma once
// How a renderer's surface looks: a colour (alpha below 1 draws it see-through), an optional
// texture multiplied with it, and whether the scene's lights shade it.
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/render/Texture.h"

namespace engine {

class Device;

struct Material {
  std::string name;
  Color color;
  std::shared_ptr<Texture> texture;  ///< null = plain colour
  bool lit = true;
  bool additive = false;  ///< adds light (sparks, glows) instead of covering what is behind

  bool transparent() const { return additive || color.a < 0.999f; }

  static std::shared_ptr<Material> make(Color color, std::string name = {}) {
    auto m = std::make_shared<Material>();
    m->color = color;
    m->name = std::move(name);
    return m;
  }
};

// Content settings: "color": [r, g, b] or [r, g, b, a] (0..1), "texture": content path of a PNG,
// "lit": bool, "additive": bool.
void configureMaterial(Material& material, const nlohmann::json& settings, const Device& device);

}  // namespace engine
