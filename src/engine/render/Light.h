#pragma once
// Lights of the scene. A directional light shines along its object's forward axis (+z) like the
// sun; a point light fades out linearly to zero at its range. Switching a light off (its enabled
// flag or its object) takes effect for the next camera that draws, so a camera's onPreCull and
// onPostRender can turn the sun off around its own rendering.
#include <vector>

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

  ~Light() override;
  void awake() override;
  // The lights of `world` on active objects (enabled or not), in the order they were made: what
  // the renderer looks through every frame rather than searching every component.
  static std::vector<Light*> all(World& world);
  // The sun: the first enabled directional light of `world` on an active object, or null.
  static Light* sun(World& world);

  // Settings: "lightType": "directional" | "point", "color", "intensity", "range".
  void configure(const nlohmann::json& settings) override;
};

}  // namespace engine
