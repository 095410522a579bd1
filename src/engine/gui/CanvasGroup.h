#pragma once
// Fades and gates a UI subtree: alpha multiplies the drawing of everything below it; a subtree
// takes touches only while every group above it blocks touches and its alpha is above zero, and
// its buttons and fields react only while every group above it is interactable.
#include "engine/core/Component.h"

namespace engine {

class CanvasGroup : public Component {
  ENGINE_COMPONENT(CanvasGroup)
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;

  // Settings: "alpha", "interactable", "blocksRaycasts".
  void configure(const nlohmann::json& settings) override;
};

}  // namespace engine
