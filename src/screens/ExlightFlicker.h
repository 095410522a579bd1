#pragma once
// The town's blinking hazard lights (road works): every second, the first time half a second in,
// each light of constructionHazerdsLight switches, on to off and off to on, with the lamp's glass
// (the renderers on the light's object) so that it blinks in daylight too.
//
// Content: {"type": "ExlightFlicker", "constructionHazerdsLight": ["Lamp1", "Lamp2"]} (paths from
// this object).
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Light;
}

namespace screens {

class ExlightFlicker : public engine::Component {
  ENGINE_COMPONENT(ExlightFlicker)
 public:
  static constexpr float kFirstDelay = 0.5f, kPeriod = 1;  ///< s

  std::vector<engine::Ref<engine::Light>> constructionHazerdsLight;

  void flicker();  ///< every light switches once

  void configure(const nlohmann::json& settings) override;
  void awake() override;
  void start() override;

 private:
  std::vector<std::string> paths_;
};

}  // namespace screens
