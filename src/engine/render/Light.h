#pragma once
// Lights of the scene. A directional light shines along its object's forward axis (+z) like the
// sun; a point light fades out linearly to zero at its range. Switching a light off (its enabled
// flag or its object) takes effect for the next camera that draws, so a camera's onPreCull and
// onPostRender can turn the sun off around its own rendering.
#include "engine/core/Component.h"
#include "engine/render/Texture.h"

namespace engine {

enum class LightType { Directional, Point };

class Light : public Component {
  ENGINE_COMPONENT(Light)
 public:
  LightType type = LightType::Directional;
  Color color;
  float intensity = 1;
  float range = 10;  ///< point lights (world units)

  // Settings: "lightType": "directional" | "point", "color", "intensity", "range".
  void configure(const nlohmann::json& settings) override;
};

}  // namespace engine
