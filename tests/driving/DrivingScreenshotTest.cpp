// What the driver sees: the drive bot drifting the car on the flat ground, drawn into a real
// window on a virtual display, with the dashboard on top. The picture is written to
// $BRAKORA_SCREENSHOT_DIR/driving-drift.png when that is set (to look at), else to a temporary
// folder. Without a virtual display the case skips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "driving/Car_Move.h"
#include "driving/DriveBot.h"
#include "driving/DrivingGround.h"
#include "driving/guiTouchesManager.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/RectTransform.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "support/TestSupport.h"
#include "support/XvfbDisplay.h"

namespace {

TEST(DrivingScreenshotTest, ADriftingCarWithItsDashboard) {
  testdisplay::XvfbDisplay display;
  REQUIRE_DISPLAY(display.ok(), "no virtual display: " << display.error());
  testdisplay::keepGraphicsLibrariesLoaded();
  display.use();
  testsupport::TempDir dir;
  engine::DeviceOptions o;
  o.dataDir = dir.path() / "device";
  o.headless = false;
  o.manualClock = true;
  o.screen = {1280, 720};
  auto device = std::make_unique<engine::Device>(std::move(o));
  engine::RenderSystem& render = engine::RenderSystem::of(*device);
  REQUIRE_DISPLAY(render.hasWindow(), "no window could open on " << display.name());
  render.setCaptureFrames(true);

  driving::DrivingGround ground = driving::buildDrivingGround(*device, {.scenery = true});
  driving::placeCar(*device, "MiaMelodic2017_17", {0, 0.05f, 0});
  auto* bot = device->world().createObject("Bot")->addComponent<driving::DriveBot>();
  // Drive until the first slide is well under way (long frames on the straight run-up).
  for (int i = 0; i < 60 * 40; ++i) {
    device->step(bot->phase() == driving::DriveBot::Phase::Hold || bot->phase() == driving::DriveBot::Phase::Throw
                     ? 1.0f / 30
                     : 1.0f / 10);
    if (bot->phase() == driving::DriveBot::Phase::Hold && bot->phaseSeconds() > 1.2f) break;
  }
  ASSERT_EQ(bot->phase(), driving::DriveBot::Phase::Hold);
  device->step(1.0f / 30);
  const engine::Bitmap& frame = render.lastFrame();
  ASSERT_EQ(frame.width, 1280);

  const char* out = std::getenv("BRAKORA_SCREENSHOT_DIR");
  const std::filesystem::path shot = (out ? std::filesystem::path(out) : dir.path()) / "driving-drift.png";
  std::string error;
  ASSERT_TRUE(frame.savePng(shot, &error)) << error;

  const auto sky = frame.pixel(640, 20);
  EXPECT_GT(sky[2], sky[0]) << "a blue sky at the top";
  // The gas pedal (bottom right) is held: tinted black; the brake pedal is white.
  auto centreFromTop = [&](const char* path) {
    const engine::Rect r = ground.controls->gameObject().find(path)->getComponent<engine::RectTransform>()->screenRect();
    return std::pair<int, int>(static_cast<int>(r.x + r.width / 2), 720 - static_cast<int>(r.y + r.height / 2));
  };
  auto [bx, by] = centreFromTop("Pedals/Brake");
  const auto brake = frame.pixel(bx - 60, by);
  EXPECT_GT(brake[0], 180) << "the brake pedal is light";
  auto [gx, gy] = centreFromTop("Pedals/Gas");
  const auto gas = frame.pixel(gx - 60, gy);
  EXPECT_LT(gas[0], 60) << "the held gas pedal is dark";
  // The car's light blue paint is in the middle of the picture.
  int paint = 0;
  for (int y = 250; y < 600; ++y)
    for (int x = 300; x < 980; ++x) {
      const auto p = frame.pixel(x, y);
      paint += p[2] > 150 && p[2] > p[0] + 60 && p[1] > p[0] + 30;
    }
  EXPECT_GT(paint, 2000);
  device->shutdown();
}

}  // namespace
