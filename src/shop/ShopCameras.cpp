/*
 * Carries the shops' camera requests to whichever camera component the device has at that moment.
 * Each function looks its camera up on every call and, finding none, writes an info line through
 * notDone and returns normally, so callers get no sign of failure and need no check of their own.
 */
#include "shop/ShopCameras.h"

#include <string>

#include <spdlog/spdlog.h>

#include "driving/SmoothFollowCSharp.h"
#include "driving/TarvexCameraLookAround.h"
#include "driving/lookAround.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "rooms/zelvanNetworkManager.h"

namespace shop::ShopCameras {

namespace {

void notDone(engine::Device& device, const std::string& what) {
  device.log().info("Shop camera: no such camera in this scene; not done: {}", what);
}

// The clothes shop's orbit camera, as the room manager found it on the main camera.
driving::lookAround* clothesShopOrbit(engine::Device& device) {
  rooms::zelvanNetworkManager* manager = rooms::zelvanNetworkManager::instance(device);
  // Null both when there is no room manager and when its reference is empty; the caller logs
  // either case alike.
  return manager ? manager->lookAroundClothesShopComponent.get() : nullptr;
}

}  // namespace

void lerpCamToPosition(engine::Device& device, float distance, float collisionDistance, float height) {
  if (driving::SmoothFollowCSharp* follow = driving::SmoothFollowCSharp::instance(device))
    return follow->lerpCamToPosition(distance, collisionDistance, height);
  notDone(device, fmt::format("glide to distance {}, collision distance {}, height {}", distance, collisionDistance, height));
}

void followTarget(engine::Device& device, engine::GameObject& target) {
  if (driving::SmoothFollowCSharp* follow = driving::SmoothFollowCSharp::instance(device)) {
    follow->target = &target;
    // Cleared together with the new target, so that a flag left from following a car does not
    // outlast the switch.
    follow->targetCar = false;
    return;
  }
  notDone(device, "follow the showroom's focus");
}

void setClothesShopLookAround(engine::Device& device, bool enabled) {
  if (driving::lookAround* orbit = clothesShopOrbit(device)) return orbit->setEnabled(enabled);
  notDone(device, enabled ? "switch the clothes shop's orbit camera on" : "switch the clothes shop's orbit camera off");
}

void resetLookAround(engine::Device& device) {
  if (driving::TarvexCameraLookAround* strip = driving::TarvexCameraLookAround::instance(device)) {
    // Only the strip's horizontal value is zeroed; its other state stays as it was.
    strip->x = 0;
    return;
  }
  notDone(device, "reset the look strip");
}

}  // namespace shop::ShopCameras
