#pragma once
// An optional switch between the main camera and the avatar's own camera: a square image button
// (6 % of the screen's width) near the right edge. Pressing it switches every camera off and the
// other one on, and clears the camera-name text ("playerCamOnViewName"). A frame without any
// enabled camera gets the main camera ("Main Camera") back.
#include <memory>
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Camera;
class Texture;
}  // namespace engine

namespace driving {

class SwitchCamera : public engine::Component {
  ENGINE_COMPONENT(SwitchCamera)
 public:
  engine::Ref<engine::Camera> mainCamera, internalCamera;
  std::shared_ptr<engine::Texture> buttonImage;
  bool internalOn = false;

  void switchGuiEvent();

  void configure(const nlohmann::json& settings) override;
  void awake() override;
  void update() override;
  void onGUI() override;

 private:
  void clearViewName();
  std::string internalPath_;
};

}  // namespace driving
