#pragma once
// What the shops do with the town's cameras: the follow camera's distance presets and target, the
// clothes shop's orbit camera (a `lookAround` on the main camera) and the look strip's swing. A
// scene without these cameras (a headless test's) logs each request as not carried out; the shops
// work on without it.
//
//   shop::ShopCameras::lerpCamToPosition(device, 3, 3, 0.5f);

namespace engine {
class Device;
class GameObject;
}  // namespace engine

namespace shop::ShopCameras {

// The follow camera glides to a preset (m): its distance, the distance it keeps from obstacles
// and its height above the target.
void lerpCamToPosition(engine::Device& device, float distance, float collisionDistance, float height);
// The follow camera's target (the car showroom's focus object while the showroom is open).
void followTarget(engine::Device& device, engine::GameObject& target);
// The clothes shop's orbit camera on or off.
void setClothesShopLookAround(engine::Device& device, bool enabled);
// The look strip's horizontal swing back to none.
void resetLookAround(engine::Device& device);

}  // namespace shop::ShopCameras
