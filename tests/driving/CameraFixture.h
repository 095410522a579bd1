/*
 * Builds the scene the camera tests run in and steps it by hand, so no test depends on real time.
 * SetUp puts the town state, the windows and the local avatar on the device and then aims the
 * follow camera at children of the avatar object. Those children are found by index, so the order
 * they are created in matters. A test changes the shared windows and avatar fields, steps some
 * frames and reads the camera's transform.
 */
#pragma once
// A headless device on the manual clock with the town's main camera (SmoothFollowCSharp) and a
// stand-in for the local avatar: an object with the avatar's camera target (child 2) and spine
// target (child 5's child 1), whose state a test sets. Frames are 1/60 s.
#include <gtest/gtest.h>

#include "driving/CampFirstPersonAreaTrigger.h"
#include "driving/DrivingGround.h"
#include "driving/LocalAvatar.h"
#include "driving/TownWindows.h"
#include "driving/SmoothFollowCSharp.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "support/DeviceFixture.h"
#include "support/StandIns.h"

namespace cameratest {

using engine::Vec3;

// The windows of the town as a test opens them.
struct TownWindowsStandIn : driving::TownWindows {
  // A test flips these between frames, after the install; the cameras ask through the methods
  // below.
  bool map = false, settings = false, playerList = false, chat = false, clothesShop = false;
  bool isMapOn() const override { return map; }
  bool isSettingOn() const override { return settings; }
  bool isWindowVisible() const override { return playerList; }
  bool isChatOpen() const override { return chat; }
  bool enteredClothesShop() const override { return clothesShop; }
};

// The local avatar as the cameras see it: a state and nothing else.
class StandInAvatar : public engine::Component, public driving::LocalAvatar {
  ENGINE_COMPONENT(StandInAvatar)
 public:
  int state = OnFoot;
  int avatarState() const override { return state; }
  // Calls from the cameras to the avatar are accepted and do nothing, so only the test moves it.
  void setMovement(bool, bool, bool) override {}
  void setAnimatorSpeed(int) override {}
};

class CameraFixture : public ::testing::Test, public testsupport::DeviceFixture {
 protected:
  static constexpr float kFrame = 1.0f / 60;

  void SetUp() override {
    driving::registerDrivingContentTypes();
    engine::Physics::of(*device);
    auto town = std::make_shared<testsupport::TownStateStandIn>();
    town->spawned = true;
    screens::TownState::install(*device, town);
    driving::TownWindows::install(*device, windows);
    cameraObject = world().createObject("Main Camera");
    cameraObject->setTag("MainCamera");
    camera = cameraObject->addComponent<engine::Camera>();
    follow = cameraObject->addComponent<driving::SmoothFollowCSharp>();
    // All layers except layer 15.
    follow->fpsCameraLayerMask = ~engine::layerBit(15);
    avatarObject = world().createObject("Avatar");
    avatar = avatarObject->addComponent<StandInAvatar>();
    // These five take the indices 0 to 4, which makes CameraTarget child 2 and the skeleton,
    // created next, child 5. A name added or moved here shifts the targets below.
    for (const char* name : {"Wardrobe", "Model", "CameraTarget", "Username", "playerCamera"})
      world().createObject(name, avatarObject);
    world().createObject("Skeleton", avatarObject);
    avatarObject->child(2)->transform().setLocalPosition({0, 1.6f, 0});
    skeleton = avatarObject->child(5);
    world().createObject("Hips", skeleton);
    // Created after the hips, so it is the skeleton's child 1.
    world().createObject("Spine", skeleton)->transform().setLocalPosition({0, 0.85f, 0});
    driving::LocalAvatar::install(*device, *avatar);
    follow->target = avatarObject->child(2);
    follow->fpsCameraTargetCharacter = avatarObject;
    follow->fpsCameraTargetCharacterSpine = skeleton->child(1);
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) device->step(kFrame);
  }
  // The added half rounds to the nearest whole frame, so a product just under a whole number does
  // not lose one.
  void seconds(float s) { frames(static_cast<int>(s * 60 + 0.5f)); }
  // The position is the centre of the box and the size is its full extent: a depth of 1 puts the
  // faces half a metre either side.
  engine::GameObject* wall(const char* name, const Vec3& at, const Vec3& size) {
    engine::GameObject* w = world().createObject(name);
    w->transform().setPosition(at);
    w->transform().setLocalScale(size);
    w->addComponent<engine::BoxCollider>();
    return w;
  }
  float cameraYaw() const { return cameraObject->transform().eulerAngles().y; }
  void turnAvatar(float degrees) { avatarObject->transform().setEulerAngles({0, degrees, 0}); }

  // Created with the fixture, so it already exists when SetUp installs it.
  std::shared_ptr<TownWindowsStandIn> windows = std::make_shared<TownWindowsStandIn>();
  engine::GameObject* cameraObject = nullptr;
  engine::Camera* camera = nullptr;
  driving::SmoothFollowCSharp* follow = nullptr;
  engine::GameObject* avatarObject = nullptr;
  engine::GameObject* skeleton = nullptr;
  StandInAvatar* avatar = nullptr;
};

}  // namespace cameratest
