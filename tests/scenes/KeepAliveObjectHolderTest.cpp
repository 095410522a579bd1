// The single-instance holders of the main scene, and the loader scene that brings the main scene.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "scenes/KeepAliveObjectHolder.h"
#include "scenes/LoaderScene.h"
#include "scenes/SplashFrames.h"
#include "scenes/UiTownComponents.h"
#include "screens/AnimatedGifDrawer.h"
#include "support/DeviceFixture.h"

// Each test runs on a simulated device whose time moves only when the test steps it. Scenes here
// are plain builder functions registered under a name, so a test can count how often one was
// built. Results are read back through the world's lookup by name and the holders' per-device
// instances, after the step in which duplicates are destroyed or a scene is replaced.
class KeepAliveObjectHolderTest : public ::testing::Test, public testsupport::DeviceFixture {
 protected:
  KeepAliveObjectHolderTest() { scenes::registerUiTownComponents(); }
};

TEST_F(KeepAliveObjectHolderTest, ASecondCopyDestroysItsObjectAndTheCarModHolderOutlivesSceneLoads) {
  auto* keep = world().createObject("Keep")->addComponent<scenes::KeepAliveObjectHolder>();
  auto* mods = world().createObject("Mods")->addComponent<scenes::CarModObjectManager>();
  // Held through Ref because the object is destroyed during the step: the Ref then tests false,
  // where a raw pointer would dangle.
  engine::Ref<engine::GameObject> keep2 = world().createObject("Keep2");
  keep2->addComponent<scenes::KeepAliveObjectHolder>();
  engine::Ref<engine::GameObject> mods2 = world().createObject("Mods2");
  mods2->addComponent<scenes::CarModObjectManager>();
  device->step(0.02f);
  EXPECT_FALSE(keep2);
  EXPECT_FALSE(mods2);
  EXPECT_EQ(scenes::KeepAliveObjectHolder::instance(*device), keep);
  EXPECT_EQ(scenes::CarModObjectManager::instance(*device), mods);

  // The empty builder creates nothing, so a holder found after the load must have survived from
  // the old scene.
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

TEST_F(KeepAliveObjectHolderTest, OnADeviceWithAScreenTheSplashPlaysOnceBeforeTheMainSceneLoads) {
  // A device of its own, because headless is one of the options handed to the constructor.
  engine::DeviceOptions options = testsupport::manualOptions(dir.path() / "screen");
  options.headless = false;  // a screen, though no window is opened here
  engine::Device phone(options);
  int built = 0;
  phone.scenes().registerScene("Main", [&](engine::Device&) { ++built; });
  phone.scenes().loadScene(scenes::LoaderScene::kSceneName);
  phone.step(0.02f);
  auto* splash = phone.world().find("Loader")->getComponent<screens::AnimatedGifDrawer>();
  ASSERT_NE(splash, nullptr);
  ASSERT_EQ(splash->gifFrames.size(), static_cast<size_t>(scenes::SplashFrames::kFrames));
  // 0.26 s at twenty frames a second is 5.2, cut to frame 5; 2.05 s is frame 41, which wraps to 1.
  EXPECT_EQ(splash->frameIndex(0.26), 5u) << "twenty frames a second";
  EXPECT_EQ(splash->frameIndex(2.05), 1u) << "round again after the last";
  // About 1.92 s have passed after this run, counting the first step, and about 2.12 s after the
  // next, so the end of the splash lies between them.
  phone.run(1.9f, 0.02f);
  EXPECT_EQ(built, 0) << "the splash still plays";
  phone.run(0.2f, 0.02f);
  EXPECT_EQ(built, 1) << "played once: the main scene comes";
  EXPECT_EQ(phone.world().find("Loader"), nullptr);
}
