#pragma once
// On a footprint: for its first `time` seconds it moves along its own forward axis at 1 m/s, so
// that its trail draws the print's length; once the trail has faded (its time after that) the
// footprint goes.
#include "engine/core/Component.h"

namespace characters {

class trailRendererMove : public engine::Component {
  ENGINE_COMPONENT(trailRendererMove)
 public:
  float time = 0.15f;  ///< s of moving
  static constexpr float kSpeed = 1;  ///< m/s

  void configure(const nlohmann::json& settings) override;
  void start() override;
  void update() override;

 private:
  float moved_ = 0;  ///< s moved so far
};

}  // namespace characters
