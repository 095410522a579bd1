// The loading screens: the full-screen one covers at once and fades out over the physics steps;
// its spinner turns at 60 degrees a second; the town's small indicator follows the room's state
// and never shows in the menu.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/Image.h"
#include "scenes/MainScene.h"
#include "screens/CrossRoadsSceneHolder.h"
#include "screens/LoadingUIManager.h"
#include "support/DeviceFixture.h"
#include "support/StandIns.h"

namespace {

class LoadingUIManagerTest : public ::testing::Test {
 protected:
  LoadingUIManagerTest() {
    engine::GuiSystem::of(*f.device);
    for (engine::GameObject* root : {scenes::MainScene::buildMenuRoot(*f.device), scenes::MainScene::buildTownRoot(*f.device),
                                     scenes::MainScene::buildLoadingScreen(*f.device)})
      root->setActive(true);
    loading = screens::LoadingUIManager::instance(*f.device);
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) f.device->step(0.02f);
  }
  void toTown() {
    scenes::MainScene::menuRoot(*f.device)->setActive(false);
    scenes::MainScene::townRoot(*f.device)->setActive(true);
  }

  testsupport::DeviceFixture f;
  screens::LoadingUIManager* loading = nullptr;
};

TEST_F(LoadingUIManagerTest, TheFullScreenCoversAtOnceAndFadesWhenHidden) {
  engine::CanvasGroup& g = *loading->LoadingFullScreenCanvas;
  EXPECT_EQ(g.alpha, 0);
  screens::LoadingUIManager::showIAPLoadingScreen(*f.device);
  EXPECT_TRUE(screens::LoadingUIManager::isShowIAPLoadingScreen(*f.device));
  EXPECT_EQ(g.alpha, 1);
  EXPECT_TRUE(g.blocksRaycasts && g.interactable);
  const float before = loading->loadingFullScreenImage->transform().localEulerAngles().z;
  steps(50);  // one second
  const float turned = loading->loadingFullScreenImage->transform().localEulerAngles().z - before;
  EXPECT_NEAR(std::fmod(turned + 360, 360), 300, 0.5) << "60 degrees a second, clockwise";
  screens::LoadingUIManager::hideIAPLoadingScreen(*f.device);
  steps(1);
  EXPECT_FALSE(g.blocksRaycasts) << "no touches once it goes";
  EXPECT_NEAR(g.alpha, 1 - 6 * 0.02f, 1e-4);
  steps(6);
  EXPECT_GT(g.alpha, 0);
  steps(2);
  EXPECT_EQ(g.alpha, 0);
}

TEST_F(LoadingUIManagerTest, TheSmallIndicatorShowsWhileTheTownWaits) {
  engine::CanvasGroup& small = *loading->loadingSmallDashboard;
  auto town = std::make_shared<testsupport::TownStateStandIn>();
  screens::TownState::install(*f.device, town);
  steps(5);
  EXPECT_EQ(small.alpha, 0) << "never in the menu";
  toTown();
  struct Case {
    bool ready, inRoom, spawned;
    int mode;
    bool shown;
  };
  const Case cases[] = {
      {false, false, false, 2, true},  // no room service yet
      {true, false, false, 2, true},   // nearest room: not joined yet
      {true, true, false, 2, false},   // joined, spawning
      {true, true, false, 1, true},    // chosen room: joined, not spawned yet
      {true, false, false, 1, false},  // choosing in the room browser
      {true, true, true, 1, false},
  };
  for (const Case& c : cases) {
    town->ready = c.ready, town->room = c.inRoom, town->spawned = c.spawned, town->mode = c.mode;
    steps(25);
    EXPECT_EQ(small.alpha == 1, c.shown) << c.ready << c.inRoom << c.spawned << c.mode;
  }
}

}  // namespace
