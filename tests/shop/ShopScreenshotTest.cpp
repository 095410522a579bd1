// What a player sees of the shops on a window (Xvfb), in English and in Arabic: the clothes shop
// with a T-shirt tried on, before and after a finger turns the view, and the car showroom with a
// car on its turntable and the buy pop-up.
// The pictures are written to BRAKORA_SCREENSHOT_DIR when it is set, to look at them. Without a
// virtual display the cases skip.
#include <gtest/gtest.h>

#include <cstdlib>

#include "driving/SmoothFollowCSharp.h"
#include "engine/core/GameObject.h"
#include "engine/gui/Button.h"
#include "engine/gui/GuiSystem.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "rooms/zelvanNetworkManager.h"
#include "shop/PopUpBuy.h"
#include "shop/TarvexProductsManager.h"
#include "ShopListView.h"
#include "support/TownHarness.h"
#include "support/XvfbDisplay.h"

namespace {

using shop::TarvexProductsManager;
using townsupport::TownPhone;

constexpr int kWidth = 1280, kHeight = 720;

void keep(const engine::Bitmap& b, const std::string& name) {
  if (const char* dir = std::getenv("BRAKORA_SCREENSHOT_DIR"); dir && *dir) b.savePng(std::filesystem::path(dir) / name);
}

// Pixels of a region (top-left origin) of a clear red: red well above green and blue.
int redPixels(const engine::Bitmap& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const auto p = b.pixel(x, y);
      n += p[0] > 90 && p[0] > 3 * p[1] && p[0] > 3 * p[2];
    }
  return n;
}

// Pixels of a region (top-left origin) close to a colour (0..1 channels).
int pixelsNear(const engine::Bitmap& b, int x0, int y0, int x1, int y1, engine::Color c, int tolerance) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const auto p = b.pixel(x, y);
      n += std::abs(p[0] - c.r * 255) <= tolerance && std::abs(p[1] - c.g * 255) <= tolerance &&
           std::abs(p[2] - c.b * 255) <= tolerance;
    }
  return n;
}

// Pixels of a region (top-left origin) that differ between two frames.
int changedPixels(const engine::Bitmap& a, const engine::Bitmap& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const auto p = a.pixel(x, y), q = b.pixel(x, y);
      n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 30;
    }
  return n;
}

// The shop's panel on the right, below the coin counters and the buttons under them (top-left
// origin; it starts 246 below the top).
constexpr int kPanelLeft = 800, kPanelTop = 250, kPanelRight = 1250, kPanelBottom = 680;
constexpr engine::Color kCard{0.11f, 0.14f, 0.21f, 1};

// A drawn frame of the town can take seconds on a loaded machine: the room service waits longer
// for a window's phone than for the headless ones.
roomserver::ServerSettings patientServer() {
  auto s = realtimetest::RoomsHarness::defaultServerSettings();
  s.peerTimeoutMs = 20000;
  return s;
}

class ShopScreenshotTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!display.ok()) GTEST_SKIP() << "no virtual display: " << display.error();
    testdisplay::keepGraphicsLibrariesLoaded();
    display.use();
    alice = &h.addWindowedPhone("alice", {"2-1-1-2", "3-6-2-1", "3-1-1-1", "3-4-1-1"}, kWidth, kHeight, GetParam());
    if (!engine::RenderSystem::of(alice->device()).hasWindow()) GTEST_SKIP() << "no window on " << display.name();
    alice->account->record.coin = 2000;
    h.enterTown(*alice, 2);
    ASSERT_TRUE(h.untilSpawned({alice}));
    shop = TarvexProductsManager::instance(alice->device());
  }
  void TearDown() override {
    if (alice) alice->device().shutdown();
  }
  const engine::Bitmap& frame() { return engine::RenderSystem::of(alice->device()).lastFrame(); }
  std::string name(const std::string& what) { return what + "-" + std::string(GetParam()) + ".png"; }
  void tapListed(const std::string& id) {
    engine::GameObject* cell = shoptest::scrollToCell(*shop, id);
    ASSERT_NE(cell, nullptr) << id << " is not listed";
    h.stepFor(2);
    ASSERT_TRUE(engine::GuiSystem::of(alice->device()).tapControl(engine::GuiSystem::pathOf(*cell))) << id;
    h.stepFor(10);
  }

  testdisplay::XvfbDisplay display;
  townsupport::TownHarness h{patientServer()};
  TownPhone* alice = nullptr;
  TarvexProductsManager* shop = nullptr;
};

TEST_P(ShopScreenshotTest, TheClothesShopWithAShirtTriedOn) {
  auto& m = alice->manager();
  m.player->transform().setPosition({2884, 0.1f, 1500});
  h.stepFor(5);
  ASSERT_TRUE(TarvexProductsManager::shared(alice->device()).isShopOpen);
  shop->categoryButtonClick(shop->makeNode("tshirt_2"), shop->makeNode("character_3"));
  h.stepFor(5);
  tapListed("3-6-2-20");
  // The follow camera glides to its clothes-shop preset (3 m away, 0.5 m up).
  auto* follow = driving::SmoothFollowCSharp::instance(alice->device());
  ASSERT_NE(follow, nullptr);
  ASSERT_TRUE(h.until([&] { return !follow->lerpCam; }));
  h.stepFor(5);
  const engine::Bitmap before = frame();
  keep(before, name("clothes-shop"));
  ASSERT_EQ(before.width, kWidth);
  // The list panel on the right, the tried-on red shirt on the avatar in the middle.
  EXPECT_GT(pixelsNear(before, kPanelLeft, kPanelTop, kPanelRight, kPanelBottom, kCard, 12), 20000) << "the shop's panel";
  EXPECT_GT(redPixels(before, 480, 100, 780, 700), 800) << "the red shirt";
  EXPECT_TRUE(shop->buyButton->gameObject().activeInHierarchy());

  // A finger dragged over the scene turns the view round the avatar: the scene changes, the panel
  // does not, and the shirt is still in the middle.
  engine::Input& input = engine::Input::of(alice->device());
  const engine::Vec2 at{520, 380};  // from the bottom left
  input.touchDown(9, at);
  h.stepFor(2);
  for (int i = 1; i <= 12; ++i) {
    input.touchMove(9, at + engine::Vec2{15.0f * i, 0});
    h.step();
  }
  input.touchUp(9);
  h.stepFor(5);
  const engine::Bitmap& after = frame();
  keep(after, name("clothes-shop-turned"));
  EXPECT_GT(changedPixels(before, after, 0, 100, 760, 720), 50000) << "the view turned";
  EXPECT_LT(changedPixels(before, after, kPanelLeft, kPanelTop, kPanelRight, kPanelBottom), 2000) << "the panel stayed";
  EXPECT_GT(redPixels(after, 480, 100, 780, 700), 800) << "the red shirt, seen from the side";
}

TEST_P(ShopScreenshotTest, TheCarShowroomWithACarOnTheTurntableAndTheBuyPopUp) {
  alice->manager().player->transform().setPosition({3123, 0.2f, 1631});
  ASSERT_TRUE(h.until([&] { return !alice->spawned() && TarvexProductsManager::shared(alice->device()).isShopOpen; }));
  tapListed("2-1-1-17");
  h.stepFor(10);
  const engine::Bitmap& turntable = frame();
  keep(turntable, name("car-showroom"));
  ASSERT_EQ(turntable.width, kWidth);
  EXPECT_GT(pixelsNear(turntable, kPanelLeft, kPanelTop, kPanelRight, kPanelBottom, kCard, 12), 20000) << "the shop's panel";

  ASSERT_TRUE(engine::GuiSystem::of(alice->device()).tapControl(engine::GuiSystem::pathOf(shop->buyButton->gameObject())));
  h.stepFor(20);
  auto* popUp = shop::PopUpBuy::instance(alice->device());
  ASSERT_TRUE(popUp->popUpBuyVisible);
  const engine::Bitmap& b = frame();
  keep(b, name("car-showroom-buy"));
  EXPECT_GT(pixelsNear(b, 300, 180, 980, 540, kCard, 12), 60000) << "the pop-up's card";
  EXPECT_GT(redPixels(b, 500, 420, 780, 520), 50) << "the price in red: 2000 coins are too few";
}

INSTANTIATE_TEST_SUITE_P(Languages, ShopScreenshotTest, ::testing::Values("English", "Arabic"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
