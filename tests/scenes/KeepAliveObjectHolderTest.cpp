// The single-instance holders of the main scene, and the loader scene that brings the main scene.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "scenes/KeepAliveObjectHolder.h"
#include "scenes/LoaderScene.h"
#include "scenes/UiTownComponents.h"
#include "support/DeviceFixture.h"

class KeepAliveObjectHolderTest : public ::testing::Test, public testsupport::DeviceFixture {
 protected:
  KeepAliveObjectHolderTest() { scenes::registerUiTownComponents(); }
};

TEST_F(KeepAliveObjectHolderTest, ASecondCopyDestroysItsObjectAndTheCarModHolderOutlivesSceneLoads) {
  auto* keep = world().createObject("Keep")->addComponent<scenes::KeepAliveObjectHolder>();
  auto* mods = world().createObject("Mods")->addComponent<scenes::CarModObjectManager>();
  engine::Ref<engine::GameObject> keep2 = world().createObject("Keep2");
  keep2->addComponent<scenes::KeepAliveObjectHolder>();
  engine::Ref<engine::GameObject> mods2 = world().createObject("Mods2");
  mods2->addComponent<scenes::CarModObjectManager>();
  device->step(0.02f);
  EXPECT_FALSE(keep2);
  EXPECT_FALSE(mods2);
  EXPECT_EQ(scenes::KeepAliveObjectHolder::instance(*device), keep);
  EXPECT_EQ(scenes::CarModObjectManager::instance(*device), mods);

  device->scenes().registerScene("Empty", [](engine::Device&) {});
  device->scenes().loadScene("Empty");
  device->step(0.02f);
  EXPECT_EQ(scenes::CarModObjectManager::instance(*device), mods) << "kept across the load";
  EXPECT_EQ(scenes::KeepAliveObjectHolder::instance(*device), nullptr);
}

TEST_F(KeepAliveObjectHolderTest, TheLoaderSceneLoadsTheMainSceneInTheBackground) {
  int built = 0;
  device->scenes().registerScene("Main", [&](engine::Device& d) {
    ++built;
    d.world().createObject("MainThing");
  });
  device->scenes().loadScene(scenes::LoaderScene::kSceneName);
  ASSERT_NE(world().find("Loader"), nullptr);
  device->step(0.02f);  // the loader starts and asks for the main scene
  EXPECT_EQ(built, 0) << "not in the frame it was asked for";
  device->step(0.02f);
  EXPECT_EQ(built, 1);
  device->step(0.02f);
  EXPECT_NE(world().find("MainThing"), nullptr);
  EXPECT_EQ(world().find("Loader"), nullptr) << "the main scene replaced the loader";
  EXPECT_EQ(device->scenes().activeScene(), "Main");
}
