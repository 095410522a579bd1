#pragma once
// A small camera helper: switches the scene's sun ("Directional light") off while its camera
// draws and back on after (the town map is drawn without it).
#include <cstddef>

#include "engine/core/Component.h"

namespace engine {
class Camera;
class Light;
}  // namespace engine

namespace driving {

class DisableLightInIfThisCamIsOn : public engine::Component {
  ENGINE_COMPONENT(DisableLightInIfThisCamIsOn)
 public:
  static constexpr const char* kLightName = "Directional light";
  engine::Ref<engine::Light> sceneLight;
  void start() override;
  void onDestroy() override;

 private:
  engine::Ref<engine::Camera> camera_;
  size_t preCull_ = 0, postRender_ = 0;
};

}  // namespace driving
