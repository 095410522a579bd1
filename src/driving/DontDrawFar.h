#pragma once
// A small camera helper: its camera draws layer 9 only up to drawingDistance (2200 m) and the
// other layers up to its far plane.
#include "engine/core/Component.h"

namespace driving {

class DontDrawFar : public engine::Component {
  ENGINE_COMPONENT(DontDrawFar)
 public:
  static constexpr int kLayer = 9;
  float drawingDistance = 2200;  ///< m
  void start() override;
};

}  // namespace driving
