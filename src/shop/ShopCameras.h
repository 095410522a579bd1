#pragma once
// What the shops ask of the town's cameras: the follow camera's distance presets and target, the
// clothes shop's orbit camera, and the look strip's swing. The cameras implement it and install
// it on the device; until they have, every request is logged as not carried out (the camera
// stays where it is) and the shops work on without it.
//
//   shop::ShopCameras::request(device).lerpCamToPosition(3, 3, 0.5f);
#include <memory>

namespace engine {
class Device;
class GameObject;
}  // namespace engine

namespace shop {

class ShopCameras {
 public:
  virtual ~ShopCameras() = default;
  // The follow camera glides to a preset (m): its distance, the distance it keeps from obstacles
  // and its height above the target.
  virtual void lerpCamToPosition(float distance, float collisionDistance, float height) = 0;
  // The follow camera's target (the car showroom's focus object while the showroom is open).
  virtual void followTarget(engine::GameObject& target) = 0;
  // The clothes shop's orbit camera on or off.
  virtual void setClothesShopLookAround(bool enabled) = 0;
  // The look strip's horizontal swing back to none.
  virtual void resetLookAround() = 0;

  static void install(engine::Device& device, std::shared_ptr<ShopCameras> cameras);
  // The installed cameras, or a stand-in that logs each request it cannot carry out.
  static ShopCameras& request(engine::Device& device);
};

}  // namespace shop
