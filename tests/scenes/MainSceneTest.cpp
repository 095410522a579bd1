// The main scene's shared pieces: the buttons' click is heard whichever root is on.
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "support/DeviceFixture.h"
#include "screens/GameHooks.h"
#include "scenes/MainScene.h"

namespace {

TEST(MainScene, TheButtonsClickInTheMenuAndInTheTown) {
  testsupport::DeviceFixture f;
  engine::GameObject* menu = ui::MainScene::buildMenuRoot(*f.device);
  engine::GameObject* town = ui::MainScene::buildTownRoot(*f.device);
  engine::GameObject* managers = ui::MainScene::buildManagers(*f.device);
  for (engine::GameObject* root : {menu, managers}) root->setActive(true);
  auto* click = managers->getComponent<engine::AudioSource>();
  ASSERT_TRUE(click && click->clip);
  EXPECT_FALSE(click->isPlaying());
  ui::GameHooks::of(*f.device).clickSound();
  EXPECT_TRUE(click->isPlaying());

  click->stop();
  menu->setActive(false);
  town->setActive(true);
  ui::GameHooks::of(*f.device).clickSound();
  EXPECT_TRUE(click->isPlaying());
}

}  // namespace
