#pragma once
// A phone with a window on a virtual display (Xvfb) in the town of a TownHarness, 1280 x 720, for
// the pictures a player sees; the case skips without a display (fails with CI set). Its frames are drawn but read
// back only for frame() (reading every frame back slows a loaded machine down a lot). keep()
// writes a picture to BRAKORA_SCREENSHOT_DIR when it is set, to look at it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "support/TownHarness.h"
#include "support/XvfbDisplay.h"

namespace townsupport {

class TownWindowFixture : public ::testing::Test {
 protected:
  static constexpr int kWidth = 1280, kHeight = 720;

  void SetUp() override {
    REQUIRE_DISPLAY(display.ok(), "no virtual display: " << display.error());
    testdisplay::keepGraphicsLibrariesLoaded();
    display.use();
    alice = &h.addWindowedPhone("alice", {"2-1-1-17", "3-6-2-1", "3-1-1-1", "3-4-1-1"}, kWidth, kHeight);
    REQUIRE_DISPLAY(engine::RenderSystem::of(alice->device()).hasWindow(), "no window on " << display.name());
    engine::RenderSystem::of(alice->device()).setCaptureFrames(false);
  }
  void TearDown() override {
    if (alice) alice->device().shutdown();
  }
  // The picture of the next frame.
  const engine::Bitmap& frame() {
    engine::RenderSystem& r = engine::RenderSystem::of(alice->device());
    r.setCaptureFrames(true);
    h.stepFor(1);
    r.setCaptureFrames(false);
    return r.lastFrame();
  }
  static void keep(const engine::Bitmap& b, const std::string& name) {
    if (const char* dir = std::getenv("BRAKORA_SCREENSHOT_DIR"); dir && *dir) b.savePng(std::filesystem::path(dir) / name);
  }

  testdisplay::XvfbDisplay display;
  TownHarness h;
  TownPhone* alice = nullptr;
};

}  // namespace townsupport
