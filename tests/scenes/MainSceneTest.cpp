// The main scene's shared pieces: the buttons' click is heard whichever root is on.
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "scenes/MainScene.h"
#include "screens/ClickSound.h"
#include "support/DeviceFixture.h"

namespace {

TEST(MainSceneTest, TheButtonsClickInTheMenuAndInTheTown) {
  testsupport::DeviceFixture f;
  engine::GameObject* menu = scenes::MainScene::buildMenuRoot(*f.device);
  engine::GameObject* town = scenes::MainScene::buildTownRoot(*f.device);
  engine::GameObject* managers = scenes::MainScene::buildManagers(*f.device);
  for (engine::GameObject* root : {menu, managers}) root->setActive(true);
  auto* click = managers->getComponent<engine::AudioSource>();
  ASSERT_TRUE(click && click->clip);
  EXPECT_FALSE(click->isPlaying());
  screens::ClickSound::play(*f.device);
  EXPECT_TRUE(click->isPlaying());

  click->stop();
  menu->setActive(false);
  town->setActive(true);
  screens::ClickSound::play(*f.device);
  EXPECT_TRUE(click->isPlaying());
}

}  // namespace
