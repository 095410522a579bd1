#pragma once
// The car showroom's cars: one model per registered car on the turntable, made from the car's
// own template with only what it draws (its shell and wheels: no body, wheels' physics, lamps,
// effects, sounds or network view), each hidden until the shop shows it, and bound to its
// product as the product's scene object. They are made the first time the showroom opens.
//
// Content (on the store scene's object): { "type": "CarShowroomModels", "spot": [x, y, z],
// "yaw": degrees } places every model (local to the object) and turns it to face the camera.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace shop {

class CarShowroomModels : public engine::Component {
  ENGINE_COMPONENT(CarShowroomModels)
 public:
  engine::Vec3 spot{0};  ///< where a model stands (m, local to the object)
  float yaw = 0;         ///< its heading (degrees about the vertical axis)

  bool built() const { return built_; }
  // Makes the models (once) and binds each registered car to its own.
  void build();
  // What of a description a model keeps: the objects that draw, with only their drawing parts.
  static nlohmann::json drawingOnly(engine::Device& device, const nlohmann::json& description);

  void configure(const nlohmann::json& settings) override;

 private:
  bool built_ = false;
};

}  // namespace shop
