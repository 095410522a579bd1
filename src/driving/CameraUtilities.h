#pragma once
// Small camera helpers a scene may place:
//   LookAt                       turns its object to face `target` every frame;
//   DisableLightInIfThisCamIsOn  switches the scene's sun ("Directional light") off while its
//                                camera draws (the map is drawn without it);
//   DontDrawFar                  its camera draws layer 9 only up to drawingDistance (2200 m).
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Camera;
class GameObject;
class Light;
}  // namespace engine

namespace driving {

class LookAt : public engine::Component {
  ENGINE_COMPONENT(LookAt)
 public:
  engine::Ref<engine::GameObject> target;
  void configure(const nlohmann::json& settings) override;
  void awake() override;
  void update() override;

 private:
  std::string targetPath_;
};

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

class DontDrawFar : public engine::Component {
  ENGINE_COMPONENT(DontDrawFar)
 public:
  static constexpr int kLayer = 9;
  float drawingDistance = 2200;  ///< m
  void start() override;
};

}  // namespace driving
