#pragma once
// A car's lights: brake and reverse lights follow the drive step's flags every frame, and the
// four hazard flashers blink once a second while switched on. On remote copies the three flags
// come from the car's stream.
//
// Content: { "type": "CarLightManager", "LBrakeLightComponent": "Lights/BrakeL", ... } with the
// eight renderers as paths below the car's root.
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Renderer;
}

namespace driving {

class CarLightManager : public engine::Component {
  ENGINE_COMPONENT(CarLightManager)
 public:
  bool isBrakeOn = false, isReverseOn = false, isFlashLightOn = false, startFlashing = false;
  float buttonPosX = 0, buttonPosY = 0, buttonSizeX = 0, buttonSizeY = 0;  ///< not used
  engine::Ref<engine::Renderer> LFrontFlashLightComponent, RFrontFlashLightComponent, LBackFlashLightComponent,
      RBackFlashLightComponent, RReverseLightComponent, LReverseLightComponent, LBrakeLightComponent,
      RBrakeLightComponent;

  // The hazard button: starts the blinking, or stops it with the flashers off.
  void switchFlashLight();
  void flickering();

  void awake() override;
  void start() override;
  void update() override;
  void configure(const nlohmann::json& settings) override;

 private:
  void showFlashers(bool on);
  std::string paths_[8];
};

}  // namespace driving
