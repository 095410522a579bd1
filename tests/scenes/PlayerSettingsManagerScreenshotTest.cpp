// The settings window on a window (Xvfb) in English and in Arabic: the main page's box with its
// title and buttons drawn in the middle half of the screen over the town's picture, the handling
// page with its two sliders. The pictures are written to BRAKORA_SCREENSHOT_DIR when it is set, to
// look at them. Without a virtual display the cases skip.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/GuiSystem.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "scenes/PlayerSettingsManager.h"
#include "strings/zelvan_strings.h"
#include "strings/zelvan_strings_loader.h"
#include "support/TestSupport.h"
#include "support/XvfbDisplay.h"

namespace {

using scenes::PlayerSettingsManager;

class PlayerSettingsManagerScreenshotTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY(display.ok(), "no virtual display: " << display.error());
    testdisplay::keepGraphicsLibrariesLoaded();
    display.use();
    engine::DeviceOptions o;
    o.dataDir = dir.path();
    o.headless = false;
    o.manualClock = true;
    o.systemLanguage = GetParam();
    o.screen.width = 1280;
    o.screen.height = 720;
    device = std::make_unique<engine::Device>(std::move(o));
    render = &engine::RenderSystem::of(*device);
    REQUIRE_DISPLAY(render->hasWindow(), "no window could open on " << display.name());
    render->setCaptureFrames(true);
    engine::Input::of(*device);
    engine::GuiSystem::of(*device);
    strings::zelvan_strings_loader::load(*device);
    engine::GameObject* eye = device->world().createObject("Main Camera");
    eye->setTag("MainCamera");
    eye->addComponent<engine::Camera>()->backgroundColor = {0.35f, 0.55f, 0.8f, 1};
    settings = device->world().createObject("PlayerSettings")->addComponent<PlayerSettingsManager>();
  }
  void TearDown() override {
    if (device) device->shutdown();
  }
  const engine::Bitmap& frames(int n = 3) {
    for (int i = 0; i < n; ++i) device->step(0.02f);
    return render->lastFrame();
  }
  static void keep(const engine::Bitmap& b, const std::string& name) {
    if (const char* dir = std::getenv("BRAKORA_SCREENSHOT_DIR"); dir && *dir) b.savePng(std::filesystem::path(dir) / name);
  }
  // Pixels of a region that are not the background's blue.
  static int drawnPixels(const engine::Bitmap& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const auto p = b.pixel(x, y);
        n += std::abs(p[0] - 89) > 30 || std::abs(p[2] - 204) > 30;
      }
    return n;
  }
  const engine::GuiControl* control(const std::string& label) {
    for (const auto& c : engine::GuiSystem::of(*device).controls())
      if (c.label == label) return &c;
    return nullptr;
  }

  testsupport::TempDir dir{"brakora-settings-shot"};
  testdisplay::XvfbDisplay display;
  std::unique_ptr<engine::Device> device;
  engine::RenderSystem* render = nullptr;
  PlayerSettingsManager* settings = nullptr;
};

TEST_P(PlayerSettingsManagerScreenshotTest, TheWindowsPagesAreDrawnInTheMiddleWithTheLanguagesCaptions) {
  const std::string language = GetParam();
  const auto& s = strings::zelvan_strings::of(*device);
  EXPECT_EQ(strings::zelvan_strings_loader::isArabic(*device), language == "Arabic");
  settings->showSettingsGuiEvent();
  const engine::Bitmap& main = frames();
  keep(main, "settings-main-" + language + ".png");
  // The box covers the middle half of the screen; outside it, only the background.
  EXPECT_GT(drawnPixels(main, 330, 190, 950, 530), 150000) << "the window's box";
  EXPECT_LT(drawnPixels(main, 0, 0, 300, 170), 100) << "nothing above the window's corner";
  EXPECT_EQ(settings->settingsInArabicTitle, s.settingString);
  for (const std::string* label : {&s.cameraString, &s.changeHandlingString, &s.settingAdjustQuality, &s.mainPageString}) {
    const engine::GuiControl* c = control(*label);
    ASSERT_NE(c, nullptr) << *label;
    EXPECT_GE(c->screenRect.x, 320);
    EXPECT_LE(c->screenRect.xMax(), 960);
  }
  ASSERT_TRUE(engine::GuiSystem::of(*device).tapControl(s.changeHandlingString));
  const engine::Bitmap& handling = frames();
  keep(handling, "settings-handling-" + language + ".png");
  EXPECT_TRUE(settings->isAdjusitngSidewaySlip);
  EXPECT_NE(control(s.backString), nullptr);
  EXPECT_GT(drawnPixels(handling, 330, 190, 950, 530), 150000);
}

INSTANTIATE_TEST_SUITE_P(Languages, PlayerSettingsManagerScreenshotTest, ::testing::Values("English", "Arabic"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
