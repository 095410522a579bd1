// The main scene's shared pieces: the buttons' click is heard whichever root is on.
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "scenes/MainScene.h"
#include "screens/ClickSound.h"
#include "screens/SoundManager.h"
#include "support/DeviceFixture.h"

namespace {

// Builds the menu, the town and the sound objects separately, then clicks once with the menu
// active and once with the town active. Both clicks must come from the one source held by the
// sound manager.
TEST(MainSceneTest, TheButtonsClickInTheMenuAndInTheTown) {
  testsupport::DeviceFixture f;
  engine::GameObject* menu = scenes::MainScene::buildMenuRoot(*f.device);
  engine::GameObject* town = scenes::MainScene::buildTownRoot(*f.device);
  engine::GameObject* sound = scenes::MainScene::buildSound(*f.device);
  // The town is left out here, since it takes the menu's place further down.
  for (engine::GameObject* root : {menu, sound}) root->setActive(true);
  auto* manager = screens::SoundManager::Instance(*f.device);
  ASSERT_TRUE(manager && manager->clickingSound && manager->clickingSound->clip);
  engine::AudioSource* click = manager->clickingSound.get();
  EXPECT_EQ(click->clip->name(), "click") << "the generated click";
  EXPECT_FALSE(click->isPlaying());
  screens::ClickSound::play(*f.device);
  EXPECT_TRUE(click->isPlaying());

  // Silenced first, so that playing at the end can only come from the second click.
  click->stop();
  menu->setActive(false);
  town->setActive(true);
  screens::ClickSound::play(*f.device);
  EXPECT_TRUE(click->isPlaying());
}

}  // namespace
