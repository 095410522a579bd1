#pragma once
// Single-instance holders of the main scene: the first copy on a device is remembered, a second
// one destroys its own object. The car-mod holder also lives across scene loads.
#include "engine/core/Component.h"

namespace scenes {

class KeepAliveObjectHolder : public engine::Component {
  ENGINE_COMPONENT(KeepAliveObjectHolder)
 public:
  void awake() override;
  static KeepAliveObjectHolder* instance(engine::Device& device);
};

class CarModObjectManager : public engine::Component {
  ENGINE_COMPONENT(CarModObjectManager)
 public:
  void awake() override;
  static CarModObjectManager* instance(engine::Device& device);
};

}  // namespace scenes
