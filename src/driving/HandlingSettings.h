#pragma once
// The cars' handling settings of the settings window (its grip sliders, 0.25 to 1), one set per
// device; the settings manager sets them, the car controller reads them while drifting.
namespace engine {
class Device;
}

namespace driving {

struct HandlingSettings {
  float SideWayFriction_front = 0.5f;  ///< sideways stiffness of the front pair while drifting
  float SideWayFriction_rear = 0.5f;   ///< and of the rear pair

  static HandlingSettings& of(engine::Device& device);
};

}  // namespace driving
