#include "shop/ShopCameras.h"

#include <spdlog/spdlog.h>

#include "engine/core/Device.h"

namespace shop {

namespace {

// Answers for cameras that are not there: each request is logged, never taken as done.
class NoCameras : public ShopCameras {
 public:
  explicit NoCameras(engine::Device& device) : device_(device) {}
  void lerpCamToPosition(float distance, float collisionDistance, float height) override {
    say(fmt::format("glide to distance {}, collision distance {}, height {}", distance, collisionDistance, height));
  }
  void followTarget(engine::GameObject&) override { say("follow the showroom's focus"); }
  void setClothesShopLookAround(bool enabled) override {
    say(enabled ? "switch the clothes shop's orbit camera on" : "switch the clothes shop's orbit camera off");
  }
  void resetLookAround() override { say("reset the look strip"); }

 private:
  void say(const std::string& what) {
    device_.log().info("Shop camera: no follow camera in this scene; not done: {}", what);
  }
  engine::Device& device_;
};

struct Installed {
  std::shared_ptr<ShopCameras> cameras;
  std::unique_ptr<NoCameras> none;
};

}  // namespace

void ShopCameras::install(engine::Device& device, std::shared_ptr<ShopCameras> cameras) {
  device.global<Installed>().cameras = std::move(cameras);
}

ShopCameras& ShopCameras::request(engine::Device& device) {
  Installed& installed = device.global<Installed>();
  if (installed.cameras) return *installed.cameras;
  if (!installed.none) installed.none = std::make_unique<NoCameras>(device);
  return *installed.none;
}

}  // namespace shop
